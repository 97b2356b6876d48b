#include "platform/services/ShellOpen.h"

void openWithSystem(QWidget* owner, const QString& verb, const QString& address, const SystemShell::Launcher& launcher)
{
    Q_UNUSED(owner);
    Q_UNUSED(verb);
    // One argument, no shell in between and no URL parsing: the share
    // addresses may end inside an escape and must arrive exactly as composed.
    launcher(QStringLiteral("xdg-open"), QStringList{address});
}
