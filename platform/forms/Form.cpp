#include "platform/forms/Form.h"

#include "platform/messages/WindowHandles.h"
#include "platform/services/DisplayInfo.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

// ---- Window messages ------------------------------------------------------
// Translates a top-level form's events into the messages a window procedure
// receives, with Win32's numbers, and sends each through the form's current
// procedure before the form handles the event itself.
class WindowMessageTranslator final : public QObject {
public:
    WindowMessageTranslator(Form* form, HWND hwnd);
    void sendNcDestroy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formEvent(QEvent* event);
    void nativeWindowEvent(QEvent* event);
    void sendWindowPosChanged(std::uint32_t flags);
    void sendSize();
    void sendDisplayChange();
    void watchNativeWindow();

    Form* form_;
    HWND hwnd_;
    QWindow* watchedWindow_ = nullptr;
    bool exposed_ = false;
    bool hiddenByUnmap_ = false;
    bool themeChangePending_ = false;
    QRect lastFrame_;
};

WindowMessageTranslator::WindowMessageTranslator(Form* form, HWND hwnd) : form_(form), hwnd_(hwnd)
{
    form->installEventFilter(this);
    connect(&DisplayWatcher::instance(), &DisplayWatcher::displayChanged, this,
            &WindowMessageTranslator::sendDisplayChange);
}

bool WindowMessageTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && form_->isWindow())
        formEvent(event);
    else if (watched == watchedWindow_)
        nativeWindowEvent(event);
    return false;
}

void WindowMessageTranslator::formEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
        sendWindowPosChanged(0);
        break;
    case QEvent::Resize:
        sendWindowPosChanged(0);
        sendSize();
        break;
    case QEvent::Show:
        watchNativeWindow();
        sendWindowPosChanged(SWP_SHOWWINDOW);
        sendSize();
        break;
    case QEvent::Hide:
        sendWindowPosChanged(SWP_HIDEWINDOW);
        break;
    case QEvent::WindowStateChange: {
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
            QTimer::singleShot(0, this, [this] {
                themeChangePending_ = false;
                WindowHandles::SendMessage(hwnd_, WM_THEMECHANGED, 0, 0);
            });
        }
        break;
    default:
        break;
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
    if (exposed == exposed_)
        return;
    exposed_ = exposed;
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
    WindowHandles::SendMessage(hwnd_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void WindowMessageTranslator::sendSize()
{
    const WPARAM type = form_->isMinimized() ? SIZE_MINIMIZED : form_->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    const LPARAM size = (form_->height() & 0xFFFF) << 16 | (form_->width() & 0xFFFF);
    WindowHandles::SendMessage(hwnd_, WM_SIZE, type, size);
}

void WindowMessageTranslator::sendDisplayChange()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    const LPARAM packed = (size.height() & 0xFFFF) << 16 | (size.width() & 0xFFFF);
    WindowHandles::SendMessage(hwnd_, WM_DISPLAYCHANGE, DisplayInfoService::current()->bitsPerPixel(), packed);
}

// The last message a window receives; its handle is invalid afterwards.
void WindowMessageTranslator::sendNcDestroy()
{
    WindowHandles::SendMessage(hwnd_, WM_NCDESTROY, 0, 0);
    WindowHandles::forget(hwnd_);
}

// ---- The form ----------------------------------------------------------------

Form::Form(QWidget* parent)
    : QWidget(parent, Qt::Window),
      hwnd_(WindowHandles::handleOf(this)),
      messages_(std::make_unique<WindowMessageTranslator>(this, hwnd_))
{
}

Form::~Form()
{
    messages_->sendNcDestroy();
}

void Form::addControl(const QString& name, QWidget* widget)
{
    controls_.insert(name.toLower(), widget);
    order_ << name;
    if (widget->objectName().isEmpty())
        widget->setObjectName(name);
}

namespace {

// Top-left of the outer frame that centres a frame of the given size in the
// available area of the screen.
QPoint centredFrameTopLeft(const QRect& available, const QSize& frame)
{
    return {available.x() + (available.width() - frame.width()) / 2,
            available.y() + (available.height() - frame.height()) / 2};
}

void centreFrame(QWidget* window)
{
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr)
        return;
    const QPoint topLeft = centredFrameTopLeft(s->availableGeometry(), window->frameGeometry().size());
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(topLeft);
    else
        window->move(topLeft);
}

// A window manager adds its frame only after the window is mapped, so the
// first centring knows the client size alone. Once the frame is known (at the
// first expose or move that shows it), the outer frame is centred again.
class CentreWhenFramed final : public QObject {
public:
    explicit CentreWhenFramed(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        // A frame that has not shown up by then never will; stop watching.
        QTimer::singleShot(2000, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && !done_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::Paint) &&
            window_->frameGeometry().size() != window_->size()) {
            done_ = true;
            centreFrame(window_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
    bool done_ = false;
};

}  // namespace

void Form::Show()
{
    if (unloaded_)
        return;
    const bool centre = !shownOnce_ && startUpPosition_ == 2;
    if (centre)
        centreFrame(this);
    shownOnce_ = true;
    show();
    if (centre)
        new CentreWhenFramed(this);
    raise();
    activateWindow();
}

void Form::Form_Unload(int&) {}

void Form::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!childAt(event->position().toPoint()))
        emit MouseMove();
}

void Form::Unload()
{
    if (unloaded_)
        return;
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        return;
    closingFromUnload_ = true;
    // close() lets the application notice its last window going away.
    close();
    closingFromUnload_ = false;
    finishUnload();
}

void Form::closeEvent(QCloseEvent* event)
{
    if (!closingFromUnload_ && !unloaded_) {
        int cancel = 0;
        Form_Unload(cancel);
        if (cancel != 0) {
            event->ignore();
            return;
        }
    }
    event->accept();
    finishUnload();
}

void Form::finishUnload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit unloaded();
    if (handlerDepth_ > 0)
        destroyPending_ = true;
    else
        deleteLater();
}

Form::HandlerScope::~HandlerScope()
{
    if (--form_->handlerDepth_ == 0 && form_->destroyPending_) {
        form_->destroyPending_ = false;
        form_->deleteLater();
    }
}
