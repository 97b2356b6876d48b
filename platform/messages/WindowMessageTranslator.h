#pragma once

#include "platform/messages/WindowHandles.h"

#include <QObject>
#include <QRect>
#include <cstdint>

class QEvent;
class QWidget;
class QWindow;

// Translates a top-level window's events into the messages a window procedure
// receives, with Win32's numbers, and sends each through the window's current
// procedure before the window handles the event itself. A Form owns one.
class WindowMessageTranslator final : public QObject {
public:
    WindowMessageTranslator(QWidget* form, HWND hwnd);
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

    QWidget* form_;
    HWND hwnd_;
    QWindow* watchedWindow_ = nullptr;
    bool exposed_ = false;
    bool hiddenByUnmap_ = false;
    bool themeChangePending_ = false;
    QRect lastFrame_;
};
