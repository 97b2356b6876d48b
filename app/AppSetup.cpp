#include "AppSetup.h"

#include "DoEvents.h"
#include "Fonts.h"
#include "FormLoader.h"
#include "VistaButton.h"

void registerUserControls()
{
    FormLoader::registerUserControl(
        QStringLiteral("VistaButton"), [](QWidget* container, const QString& name, const PropertyBag& bag) {
            auto* button = new VistaButton(container);
            button->setObjectName(name);
            button->ReadProperties(bag);
            return static_cast<QWidget*>(button);
        });
}

void setUpHost()
{
    Q_INIT_RESOURCE(velko);
    installFontSubstitutes();
    registerUserControls();
    installTimeSlicedYield();
}
