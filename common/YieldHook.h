#pragma once

#include <atomic>

// The one place where long work gives the user interface a turn. The engine
// calls yieldToHost() once per CRC32 call and once per block its file reader
// hashes, before the first byte, and while a reader waits for a silent source; the form host installs the hook (see
// platform/services/DoEvents.h). Without one the engine runs headless. The
// hook may run arbitrary code, including code that drops the window owning
// the engine, so callers keep the engine alive (shared ownership) across a
// call. It lives below both, so neither the engine knows the host nor the
// host the engine.
using YieldHook = void (*)(void* context);

namespace yield_detail {
inline std::atomic<YieldHook> hook{nullptr};
inline std::atomic<void*> context{nullptr};
}  // namespace yield_detail

inline void setYieldHook(YieldHook hook, void* context)
{
    yield_detail::context.store(context, std::memory_order_relaxed);
    yield_detail::hook.store(hook, std::memory_order_release);
}

// Calls the installed hook once, if there is one.
inline void yieldToHost()
{
    if (YieldHook hook = yield_detail::hook.load(std::memory_order_acquire))
        hook(yield_detail::context.load(std::memory_order_relaxed));
}
