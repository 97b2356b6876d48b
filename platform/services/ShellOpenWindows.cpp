/*
 * Opens an address through ShellExecuteW and leaves the launcher unused.
 */
#include "platform/services/ShellOpen.h"

#include <QWidget>

#include <qt_windows.h>
#include <shellapi.h>

#include <string>

void openWithSystem(QWidget* owner, const QString& verb, const QString& address, const SystemShell::Launcher& launcher)
{
    Q_UNUSED(launcher);
    // The shell's result is deliberately not examined.
    const std::wstring file = address.toStdWString();
    // Both strings must outlive the call, which gets bare pointers into them. An empty verb goes
    // as null, which selects the default action.
    const std::wstring operation = verb.toStdWString();
    // winId creates the native window if the widget has none yet.
    HWND window = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
    ::ShellExecuteW(window, verb.isEmpty() ? nullptr : operation.c_str(), file.c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL);
}
