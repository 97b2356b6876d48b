#pragma once

#include <chrono>

// Runs every pending event (input, paint, timers, the program's own handlers,
// which may nest) and returns.
void DoEvents();

// Where the time-sliced yield reads the time (null: the steady clock);
// replaceable so a test can move time forward itself instead of sleeping.
using YieldClock = std::chrono::steady_clock::time_point (*)();

// Installs the engine's per-block yield: it pumps the event loop only when at
// least `slice` has passed since the last pump, because one pump costs far
// more than hashing a block. The clock is read only every few blocks.
void installTimeSlicedYield(std::chrono::microseconds slice = std::chrono::milliseconds(4), YieldClock clock = nullptr);

void removeYieldHook();
