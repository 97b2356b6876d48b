#pragma once

#include "platform/services/Compositing.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

// Whether a compositing manager runs on the X11 screen, and word of it when
// one starts or stops. The manager owns the selection _NET_WM_CM_S<screen>;
// the XFixes extension announces a new owner (or none) as an event, so
// nothing is asked while nothing changes. Without XFixes the owner is asked
// twice a second instead. Compositing::watch gives one when the application
// runs on X11.
class X11Compositing final : public Compositing, public QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11Compositing> create(std::function<void(bool running)> changed);
    // The filter's own destructor takes it off the event dispatcher.
    ~X11Compositing() override = default;

    bool running() const override { return running_; }
    bool watchesEvents() const { return xfixesFirstEvent_ >= 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Compositing() = default;
    void setRunning(bool running);
    bool askOwner() const;

    std::function<void(bool)> changed_;
    void* connection_ = nullptr;
    std::uint32_t atom_ = 0;
    int xfixesFirstEvent_ = -1;
    bool running_ = false;
    std::unique_ptr<QTimer> poll_;
};
