// list_check LIST: checks LIST as the list window does (engine/ListCheck on
// a thread of its own, every row kept in ListRows, progress read four times
// a second from another thread) and prints the report's lines on standard
// output and its messages on standard error, so that bench/many-files.sh
// can compare it with sha256sum -c and velko-crc32sum -c as a whole process,
// time and peak memory alike. Relative names are looked up from the
// current folder, then from the list's, as velko-crc32sum -c looks.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/ListCheck.h"
#include "engine/NameEscape.h"
#include "engine/System.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_check LIST\n");
        return 2;
    }
    const std::string listPath = argv[1];
    const os::Opened list = os::openForReading(listPath);
    if (list.fd < 0) {
        std::fprintf(stderr, "list_check: %s: %s\n", listPath.c_str(), os::errorText(list.error).c_str());
        return 1;
    }
    const ListSource source = [fd = list.fd](char* into, std::size_t size) { return os::readSome(fd, into, size); };
    // A file: its shape from its first bytes, then read again from its start.
    const ListShape shape = scanListShape(source, 16u << 20);
    if (::lseek(list.fd, 0, SEEK_SET) != 0) return 1;
    const off_t size = ::lseek(list.fd, 0, SEEK_END);
    if (size < 0 || ::lseek(list.fd, 0, SEEK_SET) != 0) return 1;

    ListCheck::Request request;
    request.source = source;
    request.shape = shape;
    request.listSize = static_cast<std::uint64_t>(size);
    request.fallback = listPath.substr(0, os::folderLength(listPath));
    request.shownList = quoteName(listPath);
    ListCheck check(request);

    // As a window's timer would: progress looked at four times a second.
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::uint64_t looks = 0;
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(m);
        while (!done.wait_for(lock, std::chrono::milliseconds(250), [&] { return finished; })) {
            const ListCheck::Progress p = check.progress();
            looks += p.estimatedTotal() >= p.bytesDone ? 1 : 0;
        }
    });

    ListRows rows;
    const ListCheck::Summary summary = check.run(rows.keeper());
    {
        const std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_one();
    watcher.join();
    os::closeFile(list.fd);

    const auto reportStart = std::chrono::steady_clock::now();
    const ListRows::Report report = rows.report(summary, request.settings, request.shownList);
    const std::chrono::duration<double> reportTook = std::chrono::steady_clock::now() - reportStart;
    const std::chrono::duration<double> runTook = summary.took;
    std::fwrite(report.lines.data(), 1, report.lines.size(), stdout);
    for (const std::string& message : report.messages) std::fprintf(stderr, "list_check: %s\n", message.c_str());
    std::fprintf(stderr, "list_check: %s (%zu rows kept; progress looked at %llu times; run %.3f s, report %.3f s)\n",
                 summaryWords(summary).c_str(), rows.size(), static_cast<unsigned long long>(looks), runTook.count(),
                 reportTook.count());
    return summary.end.passed ? 0 : 1;
}
