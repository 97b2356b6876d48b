#include "tests/shadow/ShadowFakes.h"

#include "platform/testing/PlatformTesting.h"
#include "shadow/testing/ShadowTesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <map>

ScopedReports::ScopedReports()
{
    interceptionReportWatcher() = [this](const QString& routine, const QString& text) {
        reports.append({routine, text});
    };
}

ScopedReports::~ScopedReports()
{
    // Clears the watcher instead of restoring an earlier one, so two of these objects must not
    // overlap.
    interceptionReportWatcher() = nullptr;
}

WNDPROC RecordingProcedure::procedure()
{
    // Copies the shared pointer, so the log lives as long as the returned procedure.
    return [calls = calls](HWND h, UINT m, WPARAM w, LPARAM l) {
        calls->append({h, m, w, l});
        return answerFor(m);
    };
}

bool waitUntilFreed(std::uintptr_t address, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (SubclassOwner::zThunkAt(address)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

namespace {
// Far above the handles the host gives its own windows.
struct OtherProcessWindowTable {
    std::map<HWND, std::uint32_t> processes;
    HWND next = 0x40000000;
};

OtherProcessWindowTable& otherProcessWindows()
{
    static OtherProcessWindowTable table = [] {
        WindowHandles::setOtherProcessWindows([](HWND window) -> std::uint32_t {
            // Goes through the function again, so the lookup must not run until the static table
            // is built.
            const auto& processes = otherProcessWindows().processes;
            const auto it = processes.find(window);
            return it == processes.end() ? 0 : it->second;
        });
        return OtherProcessWindowTable{};
    }();
    return table;
}
}  // namespace

HWND openOtherProcessWindow(std::uint32_t processId)
{
    OtherProcessWindowTable& table = otherProcessWindows();
    const HWND h = table.next;
    // Handles are never reused: a closed one is looked up as process 0.
    table.next += 4;
    table.processes.emplace(h, processId);
    return h;
}

void closeOtherProcessWindow(HWND window)
{
    otherProcessWindows().processes.erase(window);
}
