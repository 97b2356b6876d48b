// Ways of delivering a page-cached file's bytes to ISA-L, side by side with
// fileCrc32: plain read() loops of several sizes, a read-ahead thread, and
// mapping the file. Finds the fastest this machine can do at all, and where
// fileCrc32 stands against it. Rounds alternate; best wall time of each, and
// the least CPU time (user + system, every thread) of each.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFile.h"
#include "engine/FileReader.h"
#include "engine/FileReadPlan.h"
#include "engine/testing/EngineTesting.h"

namespace {

// One thread reads the next buffer while the caller hashes the previous one.
std::uint32_t readAheadLoop(const std::string& file, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<std::uint8_t> buffers[2] = {std::vector<std::uint8_t>(size), std::vector<std::uint8_t>(size)};
    ssize_t got[2] = {-1, -1};
    bool full[2] = {false, false};
    std::mutex m;
    std::condition_variable cv;
    std::thread reader([&] {
        for (int k = 0;; k ^= 1) {
            {
                std::unique_lock l(m);
                cv.wait(l, [&] { return !full[k]; });
            }
            const ssize_t n = ::read(fd, buffers[k].data(), size);
            {
                std::lock_guard l(m);
                got[k] = n;
                full[k] = true;
            }
            cv.notify_all();
            if (n <= 0) return;
        }
    });
    std::uint32_t crc = 0;
    for (int k = 0;; k ^= 1) {
        ssize_t n;
        {
            std::unique_lock l(m);
            cv.wait(l, [&] { return full[k]; });
            n = got[k];
        }
        if (n <= 0) break;
        crc = anchors::isal(crc, buffers[k].data(), static_cast<std::size_t>(n));
        {
            std::lock_guard l(m);
            full[k] = false;
        }
        cv.notify_all();
    }
    reader.join();
    ::close(fd);
    return crc;
}

// The file mapped a window at a time (the whole file when window is 0) and
// hashed from the mapping; with populate, each window's page tables are
// filled up front instead of by a page fault per page.
std::uint32_t mapLoop(const std::string& file, std::size_t window, bool populate) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (window == 0) window = size;
    std::uint32_t crc = 0;
    for (std::size_t off = 0; off < size; off += window) {
        const std::size_t n = std::min(window, size - off);
        void* p =
            ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, static_cast<off_t>(off));
        if (p == MAP_FAILED) break;
        if (!populate) ::madvise(p, n, MADV_SEQUENTIAL);
        crc = anchors::isal(crc, static_cast<const std::uint8_t*>(p), n);
        ::munmap(p, n);
    }
    ::close(fd);
    return crc;
}

double cpuSeconds(const rusage& a, const rusage& b, bool user) {
    const timeval& x = user ? a.ru_utime : a.ru_stime;
    const timeval& y = user ? b.ru_utime : b.ru_stime;
    return static_cast<double>(y.tv_sec - x.tv_sec) + static_cast<double>(y.tv_usec - x.tv_usec) / 1e6;
}

struct Way {
    std::string name;
    std::function<std::uint32_t()> run;
    double best = 1e9, user = 0, sys = 0;  // best wall time; the round with the least CPU
    std::uint32_t crc = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = benchfile::roundsArgument(argc, argv);
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;

    std::vector<Way> ways;
    // The yardstick first: 1 MiB reads feeding ISA-L.
    ways.push_back({"read 1024 KiB + ISA-L", [&] { return benchfile::isalReadLoop(file, 1 << 20); }});
    const FileReadPlan chosen = fileReadPlan();
    auto ours = [&](FileReadPlan plan) {
        return [&file, plan] {
            setFileReadPlan(plan);
            const std::string text = fileCrc32(file).text;
            return static_cast<std::uint32_t>(std::stoul(text.empty() ? "0" : text, nullptr, 16));
        };
    };
    for (std::size_t kib : {64, 128, 256, 512, 1024})
        ways.push_back({"fileCrc32, reads of " + std::to_string(kib) + " KiB", ours({kib << 10, false})});
    for (std::size_t kib : {256, 1024})
        ways.push_back({"fileCrc32, read-ahead " + std::to_string(kib) + " KiB", ours({kib << 10, true})});
    for (std::size_t kib : {64, 128, 256, 512, 4096})
        ways.push_back({"read " + std::to_string(kib) + " KiB + ISA-L",
                        [&file, kib] { return benchfile::isalReadLoop(file, kib << 10); }});
    for (std::size_t kib : {256, 1024})
        ways.push_back({"read-ahead thread " + std::to_string(kib) + " KiB + ISA-L",
                        [&file, kib] { return readAheadLoop(file, kib << 10); }});
    ways.push_back({"mmap + ISA-L", [&] { return mapLoop(file, 0, false); }});
    ways.push_back({"mmap, populated + ISA-L", [&] { return mapLoop(file, 0, true); }});
    for (std::size_t mib : {2, 8, 32})
        ways.push_back({"mmap window " + std::to_string(mib) + " MiB, populated + ISA-L",
                        [&file, mib] { return mapLoop(file, mib << 20, true); }});
    // An optional second argument keeps only the ways whose name holds it
    // (and the yardstick), for longer runs of a few.
    if (argc > 2)
        ways.erase(std::remove_if(ways.begin() + 1, ways.end(),
                                  [&](const Way& w) { return w.name.find(argv[2]) == std::string::npos; }),
                   ways.end());
    for (int i = 0; i < rounds; ++i)
        for (Way& w : ways) {
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            const double s = benchfile::seconds([&] { w.crc = w.run(); });
            ::getrusage(RUSAGE_SELF, &after);
            w.best = std::min(w.best, s);
            const double user = cpuSeconds(before, after, true), sys = cpuSeconds(before, after, false);
            if (user + sys < w.user + w.sys || i == 0) {
                w.user = user;
                w.sys = sys;
            }
        }
    setFileReadPlan(chosen);

    for (const Way& w : ways)
        if (w.crc != ways[0].crc) {
            std::fprintf(stderr, "checksums differ: %s gives %08X, 1 MiB reads %08X\n", w.name.c_str(), w.crc,
                         ways[0].crc);
            return 1;
        }
    const double yardWall = ways[0].best, yardCpu = ways[0].user + ways[0].sys;
    std::printf("file %s, CRC %08X, best of %d (alternating); fileCrc32's plan: reads of %zu KiB%s\n", file.c_str(),
                ways[0].crc, rounds, chosen.readSize >> 10, chosen.readAhead ? ", read-ahead thread" : "");
    std::printf("ratios are speed against 1 MiB reads + ISA-L (above 1: faster); CPU = user + system of all threads\n");
    std::printf("%-38s %8s %8s %8s %8s %9s %9s\n", "way", "wall s", "CPU s", "user s", "sys s", "wall x", "CPU x");
    for (const Way& w : ways)
        std::printf("%-38s %8.3f %8.3f %8.3f %8.3f %8.3fx %8.3fx\n", w.name.c_str(), w.best, w.user + w.sys, w.user,
                    w.sys, yardWall / w.best, yardCpu / (w.user + w.sys));
    return 0;
}
