/*
 * Gives each widget an integer handle on first request and keeps, for each handle, the procedure
 * its messages run through. Local lookups pass through liveEntry, so callers get either a live
 * widget or nothing. A handle unknown here may still name another process's window through the
 * installed lookup; it then counts as a window but has no procedure. Sending a message is a direct
 * call, with no queue between sender and procedure.
 */
#include "platform/messages/WindowHandles.h"

#include "platform/testing/PlatformTesting.h"

#include <QCoreApplication>
#include <unordered_map>

namespace WindowHandles {
namespace {

struct Entry {
    QPointer<QWidget> widget;
    WNDPROC procedure;
};

struct Registry {
    std::unordered_map<HWND, Entry> entries;
    // Handles are never reused, so a stale one stays invalid.
    HWND next = 0x10010;
    OtherProcessWindows otherProcesses;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Each thread has its own value. A failing SetWindowLong sets it, and success does not clear it.
thread_local std::uint32_t lastError = 0;

const char* const kHandleProperty = "velkoWindowHandle";

Entry* liveEntry(HWND window)
{
    auto& entries = registry().entries;
    const auto it = entries.find(window);
    if (it == entries.end())
        return nullptr;
    // The QPointer turns null when the widget is destroyed, so a dead entry is removed at the
    // first lookup that meets it.
    if (it->second.widget.isNull()) {
        entries.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The process of another process's window behind a handle; 0 for none.
std::uint32_t otherProcessOf(HWND window)
{
    const OtherProcessWindows& lookup = registry().otherProcesses;
    return window != 0 && lookup ? lookup(window) : 0;
}

}  // namespace

HWND handleOf(QWidget* window)
{
    if (!window)
        return 0;
    // The widget itself carries its handle. If that handle has been forgotten, the window gets a
    // new number and starts again with DefWindowProc.
    const QVariant stored = window->property(kHandleProperty);
    if (stored.isValid()) {
        const HWND h = stored.value<qulonglong>();
        if (liveEntry(h))
            return h;
    }
    Registry& r = registry();
    const HWND h = r.next;
    // Handles run 0x10010, 0x10014, 0x10018 and so on.
    r.next += 4;
    r.entries.emplace(h, Entry{window, DefWindowProc});
    window->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(h));
    return h;
}

QWidget* windowFromHandle(HWND window)
{
    Entry* e = liveEntry(window);
    return e ? e->widget.data() : nullptr;
}

void forget(HWND window)
{
    registry().entries.erase(window);
}

void setOtherProcessWindows(OtherProcessWindows lookup)
{
    registry().otherProcesses = std::move(lookup);
}

bool IsWindow(HWND window)
{
    return liveEntry(window) != nullptr || otherProcessOf(window) != 0;
}

bool IsWindowVisible(HWND window)
{
    const QWidget* w = windowFromHandle(window);
    return w && w->isVisible() && !w->isMinimized();
}

std::uint32_t GetWindowThreadProcessId(HWND window, std::uint32_t* processId)
{
    const std::uint32_t process = liveEntry(window) ? GetCurrentProcessId() : otherProcessOf(window);
    if (processId)
        *processId = process;
    // The thread identifier is simply 1 for a known window and 0 for none. When processId is given
    // it is written in both cases, with 0 for none.
    return process != 0 ? 1 : 0;
}

std::uint32_t GetCurrentProcessId()
{
    return static_cast<std::uint32_t>(QCoreApplication::applicationPid());
}

WNDPROC SetWindowLong(HWND window, int index, WNDPROC procedure)
{
    Entry* e = liveEntry(window);
    if (!e) {
        // A window of another process exists but cannot be hooked, so it gets a different error
        // from a handle that names nothing.
        lastError = otherProcessOf(window) != 0 ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE;
        return {};
    }
    // Refusing an empty procedure keeps each entry callable, so an empty return value from this
    // function means failure.
    if (index != GWL_WNDPROC || !procedure) {
        lastError = ERROR_ACCESS_DENIED;
        return {};
    }
    WNDPROC previous = std::move(e->procedure);
    e->procedure = std::move(procedure);
    return previous;
}

WNDPROC GetWindowProc(HWND window)
{
    const Entry* e = liveEntry(window);
    return e ? e->procedure : WNDPROC{};
}

LRESULT CallWindowProc(const WNDPROC& procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Entry* e = liveEntry(window);
    if (!e)
        return 0;
    // A copy: the procedure may replace itself while it runs.
    const WNDPROC procedure = e->procedure;
    // The entry must not be used after this call, since the procedure may forget its own window.
    return CallWindowProc(procedure, window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

std::uint32_t GetLastError()
{
    return lastError;
}

void SetLastError(std::uint32_t code)
{
    lastError = code;
}

}  // namespace WindowHandles
