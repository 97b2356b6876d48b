/*
 * Carries web addresses from OpenWebPage to the shell held in the slot, by default a SystemShell,
 * which hands them with its launcher to the platform's openWithSystem.
 */
#include "platform/services/Shell.h"

#include "platform/services/ServiceSlot.h"
#include "platform/services/ShellOpen.h"

#include <QProcess>

namespace {
using Slot = ServiceSlot<Shell, SystemShell>;
}  // namespace

SystemShell::SystemShell(Launcher launcher) : launcher_(std::move(launcher))
{
    // Calling an empty std::function throws std::bad_function_call, so a missing launcher is
    // replaced here, once, before open can pass it on.
    if (!launcher_)
        launcher_ = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
}

void SystemShell::open(QWidget* owner, const QString& verb, const QString& address)
{
    if (address.isEmpty())
        return;
    openWithSystem(owner, verb, address, launcher_);
}

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell)
{
    return Slot::replace(std::move(shell));
}

std::shared_ptr<Shell> currentShell()
{
    return Slot::current();
}

void OpenWebPage(const QString& address)
{
    try {
        currentShell()->open(nullptr, QString(), address);
    } catch (...) {
        // A failure of the shell is not reported.
    }
}
