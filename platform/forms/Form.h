#pragma once

#include "platform/messages/WindowHandles.h"

#include <QHash>
#include <QSize>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class ActiveResize;
class WindowMessageTranslator;

// A top-level window built from a stored definition. Its controls are found
// by name ("Shape(1)" for an element of a control array). Unload runs the
// window's Unload handler and destroys it later, never while one of its
// handlers may still be on the stack.
class Form : public QWidget, public SelfDestroyingWindow {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    QWidget* Control(const QString& name) const { return controls_.value(name.toLower()); }
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(Control(name));
    }
    void addControl(const QString& name, QWidget* widget);
    QStringList controlNames() const { return order_; }

    // Shows the window modeless; the first time it is centred on the screen
    // when the definition asks for it.
    void Show();

    // Runs Form_Unload, then closes and destroys the window.
    void Unload();
    bool isUnloaded() const { return unloaded_; }

    // Marks a handler of this window as running. While any is on the stack
    // an unloaded window is not destroyed; the last one to end destroys it.
    class HandlerScope {
    public:
        explicit HandlerScope(Form* form) : form_(form) { ++form_->handlerDepth_; }
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        Form* form_;
    };

    void setStartUpPosition(int position) { startUpPosition_ = position; }
    void setDesignClientSize(QSize pixels) { designClientSize_ = pixels; }
    QSize designClientSize() const { return designClientSize_; }
    void setResizer(ActiveResize* resizer) { resizer_ = resizer; }

    // Puts w next in the Tab order, after the definition's own order and
    // whatever was added since.
    void appendToTabOrder(QWidget* w);
    void setLastInTabOrder(QWidget* w) { lastInTabOrder_ = w; }
    ActiveResize* resizer() const { return resizer_; }

    // The window's handle for the message-based code (WindowHandles.h).
    std::uintptr_t hWnd() const { return hwnd_; }

signals:
    // The pointer moved over the window's own bare client area; moves that a
    // control under the pointer let through are not the window's.
    void MouseMove();
    // Emitted once, when the window has unloaded.
    void unloaded();

protected:
    // The window's Unload event; set cancel to non-zero to keep the window.
    virtual void Form_Unload(int& cancel);
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // DestroyWindow on a form unloads it, which destroys it safely.
    void destroyWindow() override { Unload(); }
    void finishUnload();

    QHash<QString, QWidget*> controls_;
    QStringList order_;
    QPointer<QWidget> lastInTabOrder_;
    int startUpPosition_ = 0;
    bool shownOnce_ = false;
    bool unloaded_ = false;
    bool closingFromUnload_ = false;
    bool destroyPending_ = false;
    int handlerDepth_ = 0;
    QSize designClientSize_;
    ActiveResize* resizer_ = nullptr;

    // Window messages: the window's Qt events, sent through its procedure.
    std::uintptr_t hwnd_ = 0;
    std::unique_ptr<WindowMessageTranslator> messages_;
};
