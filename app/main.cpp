#include "app/AppSetup.h"
#include "app/frmMain.h"
#include "common/ThreadsEnded.h"
#include "common/Version.h"
#include "platform/services/EndOnSignal.h"
#include "platform/services/Fonts.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

namespace {
// Writes all of text or reports why not, as command-line tools do when
// their output goes to a full disk or a closed pipe.
int printAndExit(const QByteArray& text)
{
    const bool written = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
    if (!written || std::fflush(stdout) != 0) {
        std::perror("velko-crc32: write error");
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    // The arguments are decided before the toolkit sees them, and it sees
    // only the program name: a file called "-reverse" or "-style" is a file,
    // not an option, and --help needs no display.
    const StartRequest request = decideStartRequest(argumentsWithoutProgram(argc, argv));
    switch (request.action) {
    case StartRequest::Action::Help: return printAndExit(helpText());
    case StartRequest::Action::Version: return printAndExit(versionText());
    case StartRequest::Action::UsageError:
        std::fprintf(stderr, "velko-crc32: %s\nTry 'velko-crc32 --help' for more information.\n",
                     request.error.toLocal8Bit().constData());
        return 2;
    case StartRequest::Action::Window: break;
    }
    // Before the toolkit starts: its own start takes longer than reading the
    // font configuration, which then runs beside it.
    startFontWarmUp();
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    int rc = 0;
    {
        QApplication app(toolkitArgc, toolkitArgv);
        // The window's class and the name in the task switcher: the name the
        // window and its menu entry show.
        QApplication::setApplicationName(QStringLiteral("Velko-Quorbit"));
        QApplication::setApplicationVersion(QStringLiteral(VELKO_VERSION));
        // Lets the desktop match the window with its menu entry and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("com.larkbyte.VelkoCRC32"));
        setUpHost();
        endOnSignals();

        QPointer<frmMain> form = new frmMain;
        frmMain::instance() = form;
        loadMainWindow(*form, request);

        // Exit may already have been chosen during start-up's yields.
        const bool anyWindowOpen = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    return true;
            return false;
        }();
        if (anyWindowOpen && !endRequestedBySignal())
            rc = QApplication::exec();
        delete form.data();
    }
    // The toolkit's threads finish their last steps before the program ends.
    awaitOtherThreadsEnded(std::chrono::seconds(1));
    endAsTheSignalWould();
    return rc;
}
