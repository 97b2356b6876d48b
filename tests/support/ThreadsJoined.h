#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ThreadsEnded.h"

// Every thread a test or the program started must have ended before a test
// program does (a thread of Qt's is given a moment to finish its last
// steps): one still running while the process ends can crash the leak
// checker's tracer, and says that something was never waited for.
namespace threadsjoined {

// status, or 1 when a thread outlived the tests (each named on standard
// error).
inline int statusWithThreadsJoined(int status)
{
    const std::vector<std::string> left = awaitOtherThreadsEnded(std::chrono::seconds(5));
    for (const std::string& thread : left)
        std::fprintf(stderr, "a thread outlived the tests: %s\n", thread.c_str());
    return left.empty() ? status : 1;
}

}  // namespace threadsjoined
