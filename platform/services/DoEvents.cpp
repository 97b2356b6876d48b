#include "platform/services/DoEvents.h"

#include "common/YieldHook.h"

#include <QCoreApplication>

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

std::chrono::steady_clock::time_point steadyNow()
{
    return std::chrono::steady_clock::now();
}

struct TimeSlice {
    std::chrono::steady_clock::duration slice{};
    YieldClock clock = nullptr;
    std::chrono::steady_clock::time_point lastPump{};
    unsigned calls = 0;
};

TimeSlice g_slice;

// Reading the clock costs about as much as hashing a few hundred bytes, so it
// is read once every 8 blocks (16 KiB, well under a millisecond of work).
constexpr unsigned kClockEvery = 8;

void timeSlicedYield(void* context)
{
    auto* s = static_cast<TimeSlice*>(context);
    if (++s->calls % kClockEvery != 0)
        return;
    const auto now = s->clock();
    if (now - s->lastPump < s->slice)
        return;
    DoEvents();
    s->lastPump = s->clock();
}

}  // namespace

void installTimeSlicedYield(std::chrono::microseconds slice, YieldClock clock)
{
    g_slice.slice = slice;
    g_slice.clock = clock ? clock : &steadyNow;
    g_slice.lastPump = g_slice.clock();
    g_slice.calls = 0;
    setYieldHook(&timeSlicedYield, &g_slice);
}

void removeYieldHook()
{
    setYieldHook(nullptr, nullptr);
}
