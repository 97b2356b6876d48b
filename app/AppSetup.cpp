/*
 * Prepares the program before its first window and turns its command line into a loaded main
 * window. The host set-up registers the controls that forms are built from, so it has to run
 * before any form loads. The raw arguments then become a StartRequest, which carries either a
 * path, two files, a text to print or a usage error. Loading the window hands the path over before
 * the form's load handler runs and leaves a second file to the event loop.
 */
#include "app/AppSetup.h"

#include "app/WebAddresses.h"
#include "app/frmMain.h"
#include "common/Version.h"
#include "controls/button/VistaButton.h"
#include "controls/share/SocialShare.h"
#include "platform/forms/FormLoader.h"
#include "platform/services/App.h"
#include "platform/services/DisplayInfo.h"
#include "platform/services/DoEvents.h"
#include "platform/services/Fonts.h"
#include "platform/services/SystemNames.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

// Each factory makes its control as a child of the container, so the container deletes it, and
// sets its object name before the properties are read from the bag.
void registerUserControls()
{
    FormLoader::registerUserControl(QStringLiteral("VistaButton"),
                                    [](QWidget* container, const QString& name, const PropertyBag& bag) {
                                        auto* button = new VistaButton(container);
                                        button->setObjectName(name);
                                        button->ReadProperties(bag);
                                        return static_cast<QWidget*>(button);
                                    });

    // Set before the factory is registered, so no form can create a SocialShare without these
    // settings.
    setSocialShareSettings(webAddresses().share);
    FormLoader::registerUserControl(
        QStringLiteral("SocialShare"),
        [](QWidget* container, const QString& name, const PropertyBag& bag) {
            auto* share = new SocialShare(container);
            share->setObjectName(name);
            share->ReadProperties(bag);
            return static_cast<QWidget*>(share);
        },
        {QString::fromLatin1(SocialShare::kPicturePath), QString::fromLatin1(SocialShare::kCursorPath)});
}

void setUpHost()
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKO_VERSION));
    // Qt needs this explicit call when the resources are linked in from a static library, where
    // the linker may otherwise drop their initializer.
    Q_INIT_RESOURCE(velko);
    // What waits for another process comes before the font warm-up starts
    // competing for the cores: on two cores a round trip to the X server
    // took up to 2.5 ms once the warm-up ran. The display is asked what it
    // composes, and the accessibility bridge, made on its first use, asks
    // the session bus for the screen readers' bus.
    (void)QAccessible::isActive();
    DisplayWatcher::instance();
    installFontSubstitutes();
    registerUserControls();
    installTimeSlicedYield();
}

QList<QByteArray> argumentsWithoutProgram(int argc, const char* const* argv)
{
    return SystemNames::arguments(argc, argv);
}

// Looks for an option in the first argument only: "a.iso --help" is a path, not a call for help.
// Exactly one outcome is filled in, and the action stays Window unless help, version or an error
// replaces it.
StartRequest decideStartRequest(const QList<QByteArray>& arguments)
{
    StartRequest request;
    // For an empty list value(0) gives an empty array instead of failing, so a start without
    // arguments reaches the last branch and leaves no path.
    const QByteArray first = arguments.value(0);
    if (first == "--help") {
        request.action = StartRequest::Action::Help;
    } else if (first == "--version") {
        request.action = StartRequest::Action::Version;
    } else if (first == "--") {
        // "-- --help" gives the path "--help"; a lone "--" gives no path, as a start without
        // arguments does.
        request.pathArguments = arguments.mid(1);
    } else if (first == "--files") {
        const QList<QByteArray> files = arguments.mid(1);
        // "--files a b c" leaves three names, so the error ends in "not 3"; a bare "--files" ends
        // in "not 0".
        if (files.isEmpty() || files.size() > 2) {
            request.action = StartRequest::Action::UsageError;
            request.error = QStringLiteral("--files takes one or two files, not %1").arg(files.size());
        } else if (files.contains(QByteArray())) {
            request.action = StartRequest::Action::UsageError;
            request.error = QStringLiteral("--files was given an empty file name");
        } else if (files.size() == 1) {
            // A single element has nothing to be joined with, so the name reaches the window with
            // its own spaces unchanged.
            request.pathArguments = files;
        } else {
            // pathArguments stays empty, so the window loads without a start-up path and
            // loadMainWindow queues both files.
            request.twoFiles = files;
        }
    } else {
        // The first argument belongs to the path too: an unquoted "my file.iso" arrives as two
        // arguments and is joined again with one space.
        request.pathArguments = arguments;
    }
    return request;
}

// The options described here are matched by hand in decideStartRequest, so a change to one needs
// the same change in the other.
QByteArray helpText()
{
    return QByteArrayLiteral(
        "Usage: velko-crc32 [FILE]\n"
        "  or:  velko-crc32 --files FILE [SECOND]\n"
        "  or:  velko-crc32 -- FILE\n"
        "Open the Velko-Quorbit window, a CRC-32 checksum verifier.\n"
        "\n"
        "With FILE, show its CRC-32 as soon as the window opens. All the\n"
        "arguments together are one path, joined by single spaces.\n"
        "\n"
        "      --files FILE [SECOND]  each argument is one path; with SECOND, show\n"
        "                             its CRC-32 too, green when it matches FILE's\n"
        "                             and red when it does not\n"
        "      --                     the arguments after it are the path, even\n"
        "                             one named like an option (or use ./--help)\n"
        "      --help                 display this help and exit\n"
        "      --version              output version information and exit\n"
        "\n"
        "The Clipboard box takes a CRC-32, or a checksum a download page\n"
        "publishes (MD5, SHA-1, SHA-2, SHA-3, BLAKE2b) as it is copied: alone,\n"
        "as a line of a list (\"HASH  name\", \"SHA256 (name) = HASH\"), with a\n"
        "label (\"sha256:HASH\"), or a whole list, signed or not, whose line for\n"
        "the file is checked. Left empty, it is filled from a list beside the\n"
        "file that names it (SHA256SUMS, FILE.sha256, *-CHECKSUM, ...). The\n"
        "list's OpenPGP signature (SHA256SUMS.sign, .gpg, .sig, .asc, or its\n"
        "own clear signature) or the file's own (FILE.sig, FILE.asc) is checked\n"
        "with gpgv against the keys in ~/.local/share/velko-crc32/keys; a BAD\n"
        "signature is red whatever the checksum says.\n"
        "\n"
        "velko-crc32sum prints and checks CRC-32 checksums without a window.\n");
}

QByteArray versionText()
{
    // VELKO_VERSION must be a string literal, because it is joined with its neighbours at compile
    // time.
    return QByteArray("velko-crc32 (Velko-Quorbit) " VELKO_VERSION "\n");
}

void loadMainWindow(frmMain& form, const StartRequest& request)
{
    App::setArguments(request.pathArguments);
    QPointer<frmMain> guard(&form);
    form.Form_Load();
    // The form may have been deleted or unloaded while it was loading. The null test has to come
    // before the call through guard.
    if (request.twoFiles.size() != 2 || guard.isNull() || guard->isUnloaded())
        return;
    // Decoded now and captured by value, because the queued call runs after this function has
    // returned and the request may be gone.
    const QString first = SystemNames::decode(request.twoFiles.at(0));
    const QString second = SystemNames::decode(request.twoFiles.at(1));
    // Qt discards the queued call if the form is destroyed first.
    QMetaObject::invokeMethod(
        guard.data(),
        [guard, first, second] {
            if (guard)
                guard->dropTwoFiles(first, second);
        },
        Qt::QueuedConnection);
}
