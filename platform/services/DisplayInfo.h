#pragma once

#include "platform/services/ServiceSlot.h"

#include <QObject>
#include <QString>
#include <memory>

// What the screen can show, behind an interface that tests replace.
class DisplayInfo {
public:
    virtual ~DisplayInfo() = default;
    // Top-level windows with per-pixel alpha that the program places itself
    // are possible: Windows yes; X11 only while a compositing manager runs;
    // Wayland and the offscreen platform no.
    virtual bool perPixelAlphaWindows() const = 0;
    // Bits per pixel of the primary screen.
    virtual int bitsPerPixel() const = 0;
    // The active visual style's documented name; empty where the desktop
    // has no such styles (Linux).
    virtual QString visualStyleName() const = 0;
};

class SystemDisplayInfo final : public DisplayInfo {
public:
    bool perPixelAlphaWindows() const override;
    int bitsPerPixel() const override;
    QString visualStyleName() const override;
};

using DisplayInfoService = ServiceSlot<DisplayInfo, SystemDisplayInfo>;

// Tells the windows when the display changes: a screen's depth or geometry,
// a screen added or removed, per-pixel alpha becoming possible or impossible.
class DisplayWatcher : public QObject {
    Q_OBJECT
public:
    static DisplayWatcher& instance();
    ~DisplayWatcher() override;
    // Whether the window system composes per-pixel alpha windows, as last
    // announced (on X11: whether a compositing manager runs).
    bool compositingRunning() const;
    // Announces a change now (the watcher's own checks call this too).
    void notify();

signals:
    void displayChanged();

private:
    DisplayWatcher();
    void watchScreen(class QScreen* screen);

    std::unique_ptr<class Compositing> compositing_;
};
