#pragma once

// The 1 GiB benchmark file: made once in /tmp (override with VELKO_BENCH_FILE),
// then read through so that the runs measure checksumming from the page
// cache, not the disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Anchors.h"

namespace benchfile {

inline constexpr std::uint64_t kSize = std::uint64_t{1} << 30;

// How many rounds to run: the first argument, at least 1; 5 without one.
inline int roundsArgument(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 5; }

inline std::string path() {
    const char* p = std::getenv("VELKO_BENCH_FILE");
    return p && *p ? p : "/tmp/velko-bench-1GiB.bin";
}

// Returns false (with a message) if the file cannot be made.
inline bool prepare(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != kSize) {
        std::printf("creating %s (1 GiB)...\n", file.c_str());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(file.c_str());
            return false;
        }
        std::vector<std::uint8_t> chunk(1 << 20);
        std::uint64_t s = 0x9E3779B97F4A7C15ull;
        for (std::uint64_t done = 0; done < kSize; done += chunk.size()) {
            for (auto& b : chunk) {
                s ^= s << 13;
                s ^= s >> 7;
                s ^= s << 17;
                b = static_cast<std::uint8_t>(s);
            }
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                std::perror("write");
                ::close(fd);
                return false;
            }
        }
        ::close(fd);
    }
    // Read it once so that it sits in the page cache.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(file.c_str());
        return false;
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return true;
}

// The yardstick: plain reads (1 MiB unless told) into one page-aligned
// buffer, each fed to ISA-L.
inline std::uint32_t isalReadLoop(const std::string& file, std::size_t size = 1 << 20) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    auto* buffer = static_cast<std::uint8_t*>(std::aligned_alloc(4096, size));
    std::uint32_t crc = 0;
    for (ssize_t n; (n = ::read(fd, buffer, size)) > 0;) crc = anchors::isal(crc, buffer, static_cast<std::size_t>(n));
    std::free(buffer);
    ::close(fd);
    return crc;
}

template <typename F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace benchfile
