#pragma once

#include <cstdint>
#include <functional>

// Timers of the thread that belong to no window. SetTimer arms a single
// shot that runs callback from the event loop after at least milliseconds
// and returns its non-zero identifier; KillTimer cancels a pending one.
namespace ThreadTimer {

std::uintptr_t SetTimer(int milliseconds, std::function<void()> callback);
bool KillTimer(std::uintptr_t id);

}  // namespace ThreadTimer
