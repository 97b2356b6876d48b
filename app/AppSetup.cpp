#include "app/AppSetup.h"

#include "app/WebAddresses.h"
#include "common/Version.h"
#include "controls/button/VistaButton.h"
#include "controls/share/SocialShare.h"
#include "platform/forms/FormLoader.h"
#include "platform/services/DoEvents.h"
#include "platform/services/Fonts.h"

#include <QCoreApplication>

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
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKO_VERSION));
    Q_INIT_RESOURCE(velko);
    installFontSubstitutes();
    registerUserControls();
    installTimeSlicedYield();
}
