/*
 * Runs a window's life from Show to deletion. Unload and the window's own close button both ask
 * Form_Unload first, where a non-zero cancel keeps the form open, and both end in finishUnload.
 * That marks the form unloaded once and defers deletion while a handler is still running.
 */
#include "Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

Form::~Form() = default;

void Form::addControl(const QString& name, QWidget* widget)
{
    controls_.insert(name.toLower(), widget);
    order_ << name;
    if (widget->objectName().isEmpty())
        widget->setObjectName(name);
}

void Form::Show()
{
    if (unloaded_)
        return;
    // Position 2 centres the form on its first Show only, so later calls leave it where it was
    // moved.
    if (!shownOnce_ && startUpPosition_ == 2) {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect avail = s->availableGeometry();
            move(avail.center() - QPoint(width() / 2, height() / 2));
        }
    }
    shownOnce_ = true;
    show();
    raise();
    activateWindow();
}

void Form::Form_Unload(int&) {}

void Form::Unload()
{
    if (unloaded_)
        return;
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        return;
    // Tells closeEvent that Form_Unload has already agreed, so it is not asked twice.
    closingFromUnload_ = true;
    // close() lets the application notice its last window going away.
    close();
    closingFromUnload_ = false;
    // Does nothing if closeEvent has already finished the unloading.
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
    // With a handler still on the stack, the last HandlerScope to end schedules the deletion
    // instead.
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
