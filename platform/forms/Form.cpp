#include "platform/forms/Form.h"

#include "platform/controls/LineEditAccessible.h"
#include "platform/forms/ActiveWindowSync.h"
#include "platform/forms/FormAccessible.h"
#include "platform/messages/WindowHandles.h"
#include "platform/messages/WindowMessageTranslator.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

Form::Form(QWidget* parent)
    : QWidget(parent, Qt::Window),
      hwnd_(WindowHandles::handleOf(this)),
      messages_(std::make_unique<WindowMessageTranslator>(this, hwnd_))
{
    installFormAccessible();
    // Also the line edits of the dialogs the window opens.
    LineEditAccessible::install();
    installActiveWindowSync();
}

void Form::appendToTabOrder(QWidget* w)
{
    if (lastInTabOrder_)
        QWidget::setTabOrder(lastInTabOrder_, w);
    lastInTabOrder_ = w;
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
    // A window whose native window this show() makes is created above all
    // others; raising it would only bring back a configure event, after which
    // the toolkit asks the X server for the window's frame again (three round
    // trips) before its first paint.
    const bool existed = testAttribute(Qt::WA_WState_Created);
    show();
    if (centre)
        new CentreWhenFramed(this);
    if (existed)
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
