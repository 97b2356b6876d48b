#include "app/AppSetup.h"
#include "app/frmMain.h"
#include "platform/services/App.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[])
{
    // The whole argument text is one file path. Keep the arguments as given
    // before the toolkit sees them, and let it see only the program name, so
    // that a file called "-reverse" or "-style" is a file, not an option.
    App::setArguments(argc, argv);
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    QApplication app(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("Velko-CRC32"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.9"));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.larkbyte.VelkoCRC32"));
    setUpHost();

    QPointer<frmMain> form = new frmMain;
    frmMain::instance() = form;
    form->Form_Load();

    // Exit may already have been chosen during start-up's yields.
    int rc = 0;
    const bool anyWindowOpen = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return true;
        return false;
    }();
    if (anyWindowOpen)
        rc = QApplication::exec();
    delete form.data();
    return rc;
}
