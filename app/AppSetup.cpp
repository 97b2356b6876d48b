#include "AppSetup.h"

#include "DoEvents.h"
#include "Fonts.h"
#include "FormLoader.h"
#include "SocialShare.h"
#include "VistaButton.h"
#include "WebAddresses.h"

void registerUserControls()
{
    FormLoader::registerUserControl(
        QStringLiteral("VistaButton"), [](QWidget* container, const QString& name, const PropertyBag& bag) {
            auto* button = new VistaButton(container);
            button->setObjectName(name);
            button->ReadProperties(bag);
            return static_cast<QWidget*>(button);
        });

    setSocialShareSettings(webAddresses().share);
    FormLoader::registerUserControl(
        QStringLiteral("SocialShare"), [](QWidget* container, const QString& name, const PropertyBag& bag) {
            auto* share = new SocialShare(container);
            share->setObjectName(name);
            share->ReadProperties(bag);
            return static_cast<QWidget*>(share);
        });
}

void setUpHost()
{
    Q_INIT_RESOURCE(velko);
    installFontSubstitutes();
    registerUserControls();
    installTimeSlicedYield();
}
