#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/ThreadsEnded.h"

// Every thread a test or the program started must have ended before a test
// program does (a thread of Qt's is given a moment to finish its last
// steps): one still running while the process ends can crash the leak
// checker's tracer, and says that something was never waited for.
namespace threadsjoined {

// status, or 1 when a thread outlived the tests (each named on standard
// error).
// The thread sanitizer runs a background thread of its own for the whole
// process (named as the program is): it is the one thread allowed.
#if defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kSanitizerThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr std::size_t kSanitizerThreads = 1;
#else
inline constexpr std::size_t kSanitizerThreads = 0;
#endif
#else
inline constexpr std::size_t kSanitizerThreads = 0;
#endif

inline int statusWithThreadsJoined(int status)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> left = otherThreads();
    while (left.size() > kSanitizerThreads && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = otherThreads();
    }
    if (left.size() <= kSanitizerThreads)
        return status;
    for (const std::string& thread : left)
        std::fprintf(stderr, "a thread outlived the tests: %s\n", thread.c_str());
    return 1;
}

}  // namespace threadsjoined
