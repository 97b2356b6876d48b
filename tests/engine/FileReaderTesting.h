#pragma once

// What the file reader's tests share, on every operating system.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "engine/CrcKernels.h"
#include "engine/FileReader.h"
#include "engine/clsCRC32.h"
#include "engine/testing/EngineTesting.h"

// One definition for every test file (gtest requires one fixture class per suite).
namespace filecrctesting {

using Status = FileCrcResult::Status;

inline std::string hexUpper(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// Files, pipes and the like this process holds open, to show none is left.
#ifdef _WIN32
inline int openDescriptorCount() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return static_cast<int>(count);
}
#else
inline int openDescriptorCount() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++count;
        ::closedir(d);
    }
    return count;
}

#endif
// Records the size of every piece the engine feeds through the dispatch
// point, forwarding to the kernel that was in place.
struct FeedRecorder {
    static inline std::vector<std::size_t> sizes;
    static inline CrcKernel next = nullptr;
    static std::uint32_t kernel(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        sizes.push_back(n);
        return next(crc, p, n);
    }
    FeedRecorder() {
        sizes.clear();
        next = tierKernel(activeTier());
        setCrcKernel(&kernel);
    }
    ~FeedRecorder() { setCrcKernel(nullptr); }
};

struct YieldCounter {
    int calls = 0;
    static void hook(void* self) { ++static_cast<YieldCounter*>(self)->calls; }
};

class FileCrcTest : public ::testing::Test {
protected:
    void TearDown() override { setYieldHook(nullptr, nullptr); }
    clsCRC32 engine;
};

// Bit at a time, no table: independent of the engine's tables and kernels.
inline std::uint32_t bitwiseCrc(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        r ^= b;
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return ~r;
}

// The blocks of an n-byte file, straight from the rule: 2048 bytes while more
// than 2049 remain, then the rest.
inline std::vector<std::size_t> expectedBlocks(std::size_t n) {
    std::vector<std::size_t> blocks;
    for (; n > 2049; n -= 2048) blocks.push_back(2048);
    if (n > 0) blocks.push_back(n);
    return blocks;
}

// Stands for the window: its event pump (the yield hook) is where the person
// leaves, and keepGoing then says stop.
struct LeavingHost {
    int yieldsBeforeLeaving;
    int yields = 0;
    bool left = false;
    static void hook(void* self) {
        auto* h = static_cast<LeavingHost*>(self);
        if (++h->yields >= h->yieldsBeforeLeaving) h->left = true;
    }
    static bool keepGoing(void* self, const ReadProgress&) { return !static_cast<LeavingHost*>(self)->left; }
};

// A path the reader must refuse, with the error number and words it gives.
struct FailureCase {
    std::string path;
    int number;
    std::string description;
};

// Each path fails with its number and words and no text; nothing stays open.
inline void expectFailures(const std::vector<FailureCase>& cases) {
    const int fdsBefore = openDescriptorCount();
    for (const auto& c : cases) {
        const FileCrcResult r = fileCrc32(c.path);
        EXPECT_EQ(r.status, FileCrcResult::Status::Failed) << c.path;
        EXPECT_EQ(r.errorNumber, c.number) << c.path;
        EXPECT_EQ(r.errorDescription, c.description) << c.path;
        EXPECT_TRUE(r.text.empty()) << c.path;
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

// Records what the host is told after each block.
struct ProgressLog {
    std::vector<ReadProgress> seen;
    static bool keepGoing(void* self, const ReadProgress& p) {
        static_cast<ProgressLog*>(self)->seen.push_back(p);
        return true;
    }
};

}  // namespace filecrctesting

using namespace filecrctesting;
