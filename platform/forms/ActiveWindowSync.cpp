/*
 * Brings the widgets' active window back in line with the window that has the keyboard. A change
 * of focus window, or the hiding or destruction of the watched popup, calls later(), which queues
 * one sync(). That either starts watching an open popup or activates the keyboard's window.
 */
#include "platform/forms/ActiveWindowSync.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

QWidget* widgetOf(QWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

class ActiveWindowSync final : public QObject {
public:
    ActiveWindowSync() : QObject(qApp)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActiveWindowSync::later);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == popup_ && event->type() == QEvent::Hide)
            later();
        return false;
    }

private:
    // After the event that changed things has been handled to its end.
    void later()
    {
        // Several changes in one go share a single sync().
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared first, so that a focus change caused by sync() itself can queue another run.
            pending_ = false;
            sync();
        });
    }

    void sync()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // Widgets ignore activations while it is open: again once it closes.
            if (popup != popup_) {
                // One popup is watched at a time; the filter moves on when another becomes active.
                if (popup_)
                    popup_->removeEventFilter(this);
                popup_ = popup;
                popup->installEventFilter(this);
                connect(popup, &QObject::destroyed, this, &ActiveWindowSync::later);
            }
            return;
        }
        QWidget* keyboard = widgetOf(QGuiApplication::focusWindow());
        if (keyboard && QApplication::activeWindow() != keyboard) {
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(keyboard);
            QT_WARNING_POP
        }
    }

    QPointer<QWidget> popup_;
    bool pending_ = false;
};

}  // namespace

void installActiveWindowSync()
{
    static QPointer<QObject> sync;
    // The object is a child of the application; the QPointer empties when it is deleted, so a
    // later call can create a new one.
    if (!sync && qApp)
        sync = new ActiveWindowSync;
}
