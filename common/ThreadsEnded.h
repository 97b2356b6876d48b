#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#endif

// Qt starts its threads detached: waiting for one (QThread::wait, a thread
// pool's waitForDone) returns once its work has finished, while the thread
// itself still runs its last steps. A process that ends then may end while
// it runs, which a leak checker's tracer does not survive. These let the
// end of a program wait, briefly, until no thread but the caller is left.

// The threads of this process other than the calling one, by number and
// name (Linux; elsewhere none are seen).
inline std::vector<std::string> otherThreads()
{
    std::vector<std::string> names;
#ifdef __linux__
    const std::string self = std::to_string(::gettid());
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* task = ::readdir(tasks)) {
            const std::string id = task->d_name;
            if (id == "." || id == ".." || id == self)
                continue;
            std::string name;
            std::getline(std::ifstream("/proc/self/task/" + id + "/comm"), name);
            names.push_back(id + " (" + name + ")");
        }
        ::closedir(tasks);
    }
#endif
    return names;
}

// Waits at most `longest` for every other thread to end; those still there
// then.
inline std::vector<std::string> awaitOtherThreadsEnded(std::chrono::milliseconds longest)
{
    const auto until = std::chrono::steady_clock::now() + longest;
    std::vector<std::string> left = otherThreads();
    while (!left.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = otherThreads();
    }
    return left;
}
