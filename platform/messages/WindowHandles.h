#pragma once

// The message model's window handle is an integer of its own. Qt for
// Windows declares the system's HWND (a pointer) in its widget headers
// unless the name is a macro already; so the name is one, for this type,
// before any of them is read. A file using the system's HWND (windows.h)
// does not include this one.
#define HWND MessageWindowHandle

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

// Windows as the message-based code sees them: stable integer handles, one
// replaceable procedure per window, and the messages the host sends it.
using MessageWindowHandle = std::uintptr_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
// A window procedure; an empty one stands for "no procedure" (0).
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

constexpr UINT WM_SIZE = 5;
constexpr UINT WM_WINDOWPOSCHANGED = 71;
constexpr UINT WM_DISPLAYCHANGE = 126;
constexpr UINT WM_NCDESTROY = 130;
constexpr UINT WM_THEMECHANGED = 794;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr std::uint32_t SWP_SHOWWINDOW = 0x40;
constexpr std::uint32_t SWP_HIDEWINDOW = 0x80;

constexpr int GWL_WNDPROC = -4;

constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;

// The record WM_WINDOWPOSCHANGED points to (lParam): seven 32-bit words.
struct WINDOWPOS {
    std::int32_t hwnd = 0;
    std::int32_t hwndInsertAfter = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::uint32_t flags = 0;
};
static_assert(sizeof(WINDOWPOS) == 28);

// A window that DestroyWindow must not simply delete: it is told instead and
// destroys itself in its own time (a form runs its unload and is destroyed
// once none of its handlers is on the stack). The window class implements it.
class SelfDestroyingWindow {
public:
    virtual void destroyWindow() = 0;

protected:
    ~SelfDestroyingWindow() = default;
};

namespace WindowHandles {

// The window's handle, given on first use and kept for the window's life.
HWND handleOf(QWidget* window);
// The live window of this process behind a handle, or nullptr.
QWidget* windowFromHandle(HWND window);
// Forgets a window: its handle becomes invalid. The host calls this after
// WM_NCDESTROY; a destroyed widget is also forgotten on its own.
void forget(HWND window);

// A handle may also name another process's window (tests make such handles
// through platform/testing/PlatformTesting.h): it is a window with a process
// of its own, never hooked or drawn.
bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);
std::uint32_t GetWindowThreadProcessId(HWND window, std::uint32_t* processId);
std::uint32_t GetCurrentProcessId();

// Replaces the window's procedure (index GWL_WNDPROC) and returns the previous
// one; an empty procedure with the last error set when that is impossible.
WNDPROC SetWindowLong(HWND window, int index, WNDPROC procedure);
// The window's current procedure; empty for a handle that names no window.
WNDPROC GetWindowProc(HWND window);
LRESULT CallWindowProc(const WNDPROC& procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message through the window's current procedure; 0 for a handle
// that names no window of ours.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure every window starts with: it handles nothing and returns 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

}  // namespace WindowHandles
