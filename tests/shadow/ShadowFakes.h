#pragma once

#include "platform/messages/WindowHandles.h"
#include "platform/services/DisplayInfo.h"
#include "shadow/MessageInterception.h"

#include <QList>
#include <QString>
#include <memory>

// A display whose answers the test sets; installed for the fixture's life.
class FakeDisplayInfo final : public DisplayInfo {
public:
    bool perPixelAlphaWindows() const override { return alpha; }
    int bitsPerPixel() const override { return bpp; }
    QString visualStyleName() const override { return style; }

    bool alpha = true;
    int bpp = 32;
    QString style;
};

class ScopedDisplay {
public:
    ScopedDisplay() : fake(std::make_shared<FakeDisplayInfo>()) { previous_ = DisplayInfoService::replace(fake); }
    ~ScopedDisplay() { DisplayInfoService::replace(previous_); }
    std::shared_ptr<FakeDisplayInfo> fake;

private:
    std::shared_ptr<DisplayInfo> previous_;
};

// Collects what the interception hands to its reporter during a test.
class ScopedReports {
public:
    struct Report {
        QString routine;
        QString text;
        bool operator==(const Report&) const = default;
    };
    ScopedReports();
    ~ScopedReports();
    QList<Report> reports;
};

// A window procedure that records every message and answers 1000 + message.
struct RecordingProcedure {
    struct Call {
        HWND hWnd;
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
    };
    static LRESULT answerFor(UINT uMsg) { return 1000 + LRESULT(uMsg); }
    WNDPROC procedure();
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
};

// Waits (running the event loop) until the thunk at address has been freed;
// false when it is still alive after timeoutMs.
bool waitUntilFreed(std::uintptr_t address, int timeoutMs = 2000);

// Windows of other processes, through the host's lookup of them (installed on
// first use): a new handle naming a live window of process processId, and the
// end of such a window.
HWND openOtherProcessWindow(std::uint32_t processId);
void closeOtherProcessWindow(HWND window);
