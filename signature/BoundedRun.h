#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Runs an outside program as a tool, never through a shell: an argument
// vector, exactly the environment given, no descriptor of ours but the ones
// named, in a process group of its own, for at most a given time, reading at
// most a given amount of what it writes. Safe to call from any thread.
namespace signature {

struct RunRequest {
    std::string program;                   // an absolute path
    std::vector<std::string> arguments;    // after the program's name
    std::vector<std::string> environment;  // "NAME=value", the whole environment
    int input = -1;                        // its standard input; -1: /dev/null
    std::chrono::milliseconds timeout{10'000};
    std::size_t statusLimit = 256 * 1024;  // descriptor 3; more ends the run
    std::size_t errorLimit = 16 * 1024;    // standard error; more is read and dropped
    std::stop_token stop;                  // a stop request ends the run at once
};

struct RunResult {
    enum class End {
        Exited,         // exitCode holds its status
        Signalled,      // ended by a signal it did not expect from us
        TimedOut,       // killed after the timeout
        Stopped,        // killed on a stop request
        TooMuchOutput,  // killed: its status output passed the limit
        NotStarted,     // could not be started (startError)
    };
    End end = End::NotStarted;
    int exitCode = -1;
    int startError = 0;  // errno of the failed start
    std::string status;  // what it wrote on descriptor 3
    std::string errors;  // the start of its standard error
    std::chrono::milliseconds took{0};
};

RunResult runBounded(const RunRequest& request);

// Stops every run of this process, as a stop request stops one (the
// program started and not yet reaped is killed with its group), and starts
// no new one: the program is ending on a signal. Async-signal-safe, so a
// signal handler calls it; the runs notice within their poll slice.
void stopAllRuns() noexcept;
bool allRunsStopped() noexcept;

// The first executable regular file named `name` in the folders of `path`
// (as PATH lists them). Relative and empty entries are skipped: the current
// folder is never searched.
std::optional<std::string> findProgram(const std::string& name, const std::string& path);

}  // namespace signature
