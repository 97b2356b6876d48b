/*
 * Turns what a form, its native window and the display watcher report into messages for the form's
 * window procedure. The filter sees events before their receiver and lets them continue. The
 * native window is picked up when the form is shown; from then on its expose events reveal hiding
 * and showing done from outside. sendWindowPosChanged remembers the frame it last reported, and
 * the expose handling compares against it. sendNcDestroy must come last, because it gives up the
 * handle.
 */
#include "platform/messages/WindowMessageTranslator.h"

#include "platform/services/DisplayInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <QWindowStateChangeEvent>

WindowMessageTranslator::WindowMessageTranslator(QWidget* form, HWND hwnd) : form_(form), hwnd_(hwnd)
{
    form->installEventFilter(this);
    connect(&DisplayWatcher::instance(), &DisplayWatcher::displayChanged, this,
            &WindowMessageTranslator::sendDisplayChange);
}

bool WindowMessageTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // Asked at each event, so a form embedded as a child widget sends nothing from here while it
    // is embedded.
    if (watched == form_ && form_->isWindow())
        formEvent(event);
    else if (watched == watchedWindow_)
        nativeWindowEvent(event);
    // The procedure's result is not used to stop the event; the widget still handles it.
    return false;
}

void WindowMessageTranslator::formEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move: sendWindowPosChanged(0); break;
    case QEvent::Resize:
        // Position comes before size, the order Win32 uses.
        sendWindowPosChanged(0);
        sendSize();
        break;
    case QEvent::Show:
        watchNativeWindow();
        sendWindowPosChanged(SWP_SHOWWINDOW);
        sendSize();
        break;
    case QEvent::Hide: sendWindowPosChanged(SWP_HIDEWINDOW); break;
    case QEvent::WindowStateChange: {
        // Minimizing is reported as hiding and restoring as showing, but only on a change: going
        // from normal to maximized sends WM_SIZE alone.
        const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool minimized = form_->isMinimized();
        if (minimized && !wasMinimized)
            sendWindowPosChanged(SWP_HIDEWINDOW);
        else if (!minimized && wasMinimized && form_->isVisible())
            sendWindowPosChanged(SWP_SHOWWINDOW);
        sendSize();
        break;
    }
    case QEvent::ThemeChange:
    case QEvent::StyleChange:
        // One desktop theme change brings both events: send one message,
        // from the event loop, once the widgets have taken the new look.
        if (!themeChangePending_) {
            themeChangePending_ = true;
            // With this as context, the shot is dropped if the translator is destroyed first. The
            // flag is cleared before sending, so a theme change caused by the procedure queues a
            // new message.
            QTimer::singleShot(0, this, [this] {
                themeChangePending_ = false;
                WindowHandles::SendMessage(hwnd_, WM_THEMECHANGED, 0, 0);
            });
        }
        break;
    default: break;
    }
}

// A window unmapped or mapped again from outside (another program, the
// window manager) is hidden or shown as far as its procedure is concerned.
void WindowMessageTranslator::nativeWindowEvent(QEvent* event)
{
    if (event->type() != QEvent::Expose)
        return;
    const bool exposed = watchedWindow_->isExposed();
    // The outer frame is known only once the window system has the window.
    if (exposed && form_->frameGeometry() != lastFrame_)
        sendWindowPosChanged(0);
    // Expose events also arrive for plain repaints; only a change of exposure goes further.
    if (exposed == exposed_)
        return;
    exposed_ = exposed;
    // A hide or minimize of the form itself is reported by formEvent, so it is left out here.
    // hiddenByUnmap_ makes sure a show is sent only to match a hide sent from this place.
    if (!exposed && form_->isVisible() && !form_->isMinimized()) {
        hiddenByUnmap_ = true;
        sendWindowPosChanged(SWP_HIDEWINDOW);
    } else if (exposed && hiddenByUnmap_) {
        hiddenByUnmap_ = false;
        sendWindowPosChanged(SWP_SHOWWINDOW);
    }
}

void WindowMessageTranslator::watchNativeWindow()
{
    QWindow* window = form_->QWidget::windowHandle();
    if (!window || window == watchedWindow_)
        return;
    // The form may have received a new native window; the filter moves to it so only one is
    // watched.
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    exposed_ = window->isExposed();
    window->installEventFilter(this);
}

void WindowMessageTranslator::sendWindowPosChanged(std::uint32_t flags)
{
    const QRect frame = form_->frameGeometry();
    lastFrame_ = frame;
    WINDOWPOS pos;
    pos.hwnd = static_cast<std::int32_t>(hwnd_);
    pos.x = frame.x();
    pos.y = frame.y();
    pos.cx = frame.width();
    pos.cy = frame.height();
    pos.flags = flags;
    // The record lives on this stack frame, so its address is valid only during the call. A
    // procedure that needs it later must copy it.
    WindowHandles::SendMessage(hwnd_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void WindowMessageTranslator::sendSize()
{
    const WPARAM type = form_->isMinimized() ? SIZE_MINIMIZED : form_->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    // Height goes in the high word and width in the low one: 800 by 600 gives 0x02580320. This is
    // the size without the frame, unlike the one in WINDOWPOS.
    const LPARAM size = (form_->height() & 0xFFFF) << 16 | (form_->width() & 0xFFFF);
    WindowHandles::SendMessage(hwnd_, WM_SIZE, type, size);
}

void WindowMessageTranslator::sendDisplayChange()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    const LPARAM packed = (size.height() & 0xFFFF) << 16 | (size.width() & 0xFFFF);
    // wParam carries the colour depth, and lParam packs the screen size as sendSize does.
    WindowHandles::SendMessage(hwnd_, WM_DISPLAYCHANGE, DisplayInfoService::current()->bitsPerPixel(), packed);
}

// The last message a window receives; its handle is invalid afterwards.
void WindowMessageTranslator::sendNcDestroy()
{
    // Sent before forget, because SendMessage reaches no procedure once the handle is gone.
    WindowHandles::SendMessage(hwnd_, WM_NCDESTROY, 0, 0);
    WindowHandles::forget(hwnd_);
}
