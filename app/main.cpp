#include "App.h"
#include "AppSetup.h"
#include "frmMain.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velko-CRC32"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.9"));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.larkbyte.VelkoCRC32"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    App::setArguments(arguments);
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
