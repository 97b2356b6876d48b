#include "platform/services/Shell.h"

#include "platform/services/ServiceSlot.h"

#include <QProcess>
#include <QWidget>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace {
using Slot = ServiceSlot<Shell, SystemShell>;
}  // namespace

SystemShell::SystemShell(Launcher launcher) : launcher_(std::move(launcher))
{
    if (!launcher_)
        launcher_ = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
}

void SystemShell::open(QWidget* owner, const QString& verb, const QString& address)
{
    if (address.isEmpty())
        return;
#ifdef Q_OS_WIN
    // The shell's result is deliberately not examined.
    const std::wstring file = address.toStdWString();
    const std::wstring operation = verb.toStdWString();
    HWND window = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
    ::ShellExecuteW(window, verb.isEmpty() ? nullptr : operation.c_str(), file.c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL);
#else
    Q_UNUSED(owner);
    Q_UNUSED(verb);
    // One argument, no shell in between and no URL parsing: the share
    // addresses may end inside an escape and must arrive exactly as composed.
    launcher_(QStringLiteral("xdg-open"), QStringList{address});
#endif
}

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell)
{
    return Slot::replace(std::move(shell));
}

std::shared_ptr<Shell> currentShell() { return Slot::current(); }

void OpenWebPage(const QString& address)
{
    try {
        currentShell()->open(nullptr, QString(), address);
    } catch (...) {
        // A failure of the shell is not reported.
    }
}
