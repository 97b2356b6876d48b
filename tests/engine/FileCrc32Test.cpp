#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CrcKernels.h"
#include "FileCrc32.h"
#include "HostError.h"
#include "TempFile.h"
#include "clsCRC32.h"

namespace {

using Status = FileCrcResult::Status;

std::string hexUpper(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

int openDescriptorCount() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++count;
        ::closedir(d);
    }
    return count;
}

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

// `full` blocks of 2048 bytes, then one last block of `last` bytes.
std::vector<std::size_t> fullThenLast(std::size_t full, std::size_t last) {
    std::vector<std::size_t> v(full, 2048);
    v.push_back(last);
    return v;
}

TEST_F(FileCrcTest, FeedsTheEngineInTheBlockPattern) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> blocks;
    };
    const Case cases[] = {
        {1, {1}},
        {2, {2}},
        {2048, {2048}},
        {2049, {2049}},
        {2050, {2048, 2}},
        {4096, {2048, 2048}},
        {4097, {2048, 2049}},
        {4098, {2048, 2048, 2}},
        {3 * 2048 + 100, {2048, 2048, 2048, 100}},
        // Around the reader's 1 MiB reads: the last block is never split.
        {(1u << 20) + 1000, fullThenLast(512, 1000)},
        {(1u << 20) + 2049, fullThenLast(512, 2049)},
        {(1u << 20) + 2050, fullThenLast(513, 2)},
        {(2u << 20) + 2049, fullThenLast(1024, 2049)},
        {3u << 20, fullThenLast(1535, 2048)},
        {(3u << 20) + 4097, fullThenLast(1537, 2049)},
    };
    for (const auto& c : cases) {
        TempPath file;
        const auto content = patternBytes(c.size, c.size);
        file.write(content);
        YieldCounter yields;
        setYieldHook(&YieldCounter::hook, &yields);
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path(), engine);
        ASSERT_EQ(r.status, Status::Ok) << c.size << ": " << r.errorDescription;
        EXPECT_EQ(FeedRecorder::sizes, c.blocks) << "size " << c.size;
        EXPECT_EQ(yields.calls, static_cast<int>(c.blocks.size())) << "size " << c.size;
        EXPECT_EQ(r.text, hexUpper(engine.ReferenceUpdate(0, content))) << "size " << c.size;
    }
}

TEST_F(FileCrcTest, EmptyFileIsZeroesAndIsNeverOpened) {
    TempPath empty, oneByte;
    oneByte.write(std::string("x"));
    // inotify reports every open, whoever the caller is (root included).
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, empty.path().c_str(), IN_OPEN), 0);
    ASSERT_GE(::inotify_add_watch(watcher, oneByte.path().c_str(), IN_OPEN), 0);
    auto drainOpens = [&] {
        alignas(inotify_event) char events[4096];
        int opens = 0;
        for (ssize_t n; (n = ::read(watcher, events, sizeof events)) > 0;)
            for (char* p = events; p < events + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->mask & IN_OPEN) ++opens;
                p += sizeof(inotify_event) + e->len;
            }
        return opens;
    };
    YieldCounter yields;
    setYieldHook(&YieldCounter::hook, &yields);

    const FileCrcResult r = fileCrc32(empty.path(), engine);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_EQ(drainOpens(), 0);
    EXPECT_EQ(yields.calls, 0);

    // The watch does see opens: a one-byte file is opened once.
    EXPECT_EQ(fileCrc32(oneByte.path(), engine).text, "8CDC1683");
    EXPECT_EQ(drainOpens(), 1);
    ::close(watcher);
}

TEST_F(FileCrcTest, ResultKeepsLeadingZerosAndIsUpperCase) {
    // Search small inputs for one whose CRC is below 0x10000000 and has a
    // letter digit, so both the padding and the case show.
    std::vector<std::uint8_t> content;
    std::uint32_t crc = 0;
    for (std::uint32_t i = 0;; ++i) {
        content = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i >> 16)};
        crc = engine.ReferenceUpdate(0, content);
        const std::string h = hexUpper(crc);
        if (crc < 0x10000000u && h.find_first_of("ABCDEF") != std::string::npos) break;
    }
    TempPath file;
    file.write(content);
    const FileCrcResult r = fileCrc32(file.path(), engine);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text.size(), 8u);
    EXPECT_EQ(r.text[0], '0');
    EXPECT_EQ(r.text, hexUpper(crc));
}

TEST_F(FileCrcTest, UnreadablePathsGiveTheSystemError) {
    TempPath folder(TempPath::Kind::Folder);
    struct Case {
        std::string path;
        int number;
        std::string description;
    };
    const Case cases[] = {
        {folder.path() + "/no-such-file", 2, "No such file or directory"},
        {folder.path(), 21, "Is a directory"},
        {folder.path() + "/no-such-folder/file", 2, "No such file or directory"},
        {"", 2, "No such file or directory"},
    };
    const int fdsBefore = openDescriptorCount();
    for (const auto& c : cases) {
        const FileCrcResult r = fileCrc32(c.path, engine);
        EXPECT_EQ(r.status, Status::Failed) << c.path;
        EXPECT_EQ(r.errorNumber, c.number) << c.path;
        EXPECT_EQ(r.errorDescription, c.description) << c.path;
        EXPECT_TRUE(r.text.empty()) << c.path;
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

// After the first block, changes the file's length to `newSize`.
struct Resizer {
    const TempPath* file;
    std::uint64_t newSize;
    int calls = 0;
    static bool keepGoing(void* self) {
        auto* r = static_cast<Resizer*>(self);
        if (r->calls++ == 0) r->file->resize(r->newSize);
        return true;
    }
};

TEST_F(FileCrcTest, FileThatShrinksWhileReadIsInputPastEndOfFile) {
    // Larger than one 1 MiB read, so the missing part is really read late.
    const std::size_t size = 3u << 20;
    const std::uint64_t shrunk[] = {0, 1u << 20, (3u << 20) / 2, size - 1};
    const int fdsBefore = openDescriptorCount();
    for (std::uint64_t newSize : shrunk) {
        TempPath file;
        file.write(patternBytes(size));
        Resizer resizer{&file, newSize};
        const FileCrcResult r = fileCrc32(file.path(), engine, &Resizer::keepGoing, &resizer);
        EXPECT_EQ(r.status, Status::Failed) << newSize;
        EXPECT_EQ(r.errorNumber, HostErrors::InputPastEndOfFile) << newSize;
        EXPECT_EQ(r.errorDescription, "Input past end of file") << newSize;
        EXPECT_TRUE(r.text.empty());
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST_F(FileCrcTest, BytesAppendedWhileReadAreNotRead) {
    const std::size_t size = (2u << 20) + 5;
    TempPath file;
    const auto content = patternBytes(size);
    file.write(content);
    Resizer grower{&file, size + 10000};  // zeros appended after the length was taken
    const FileCrcResult r = fileCrc32(file.path(), engine, &Resizer::keepGoing, &grower);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(engine.ReferenceUpdate(0, content)));
}

TEST_F(FileCrcTest, KeepGoingFalseAbandonsAndClosesTheFile) {
    struct Stopper {
        int allowed;
        int calls = 0;
        static bool keepGoing(void* self) {
            auto* s = static_cast<Stopper*>(self);
            return ++s->calls <= s->allowed;
        }
    };
    TempPath file;
    file.write(patternBytes(10 * 2048));
    const int fdsBefore = openDescriptorCount();
    for (int allowed : {0, 1, 8}) {
        Stopper stopper{allowed};
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path(), engine, &Stopper::keepGoing, &stopper);
        EXPECT_EQ(r.status, Status::Abandoned) << allowed;
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(r.errorNumber, 0);
        EXPECT_EQ(stopper.calls, allowed + 1);
        EXPECT_EQ(FeedRecorder::sizes.size(), static_cast<std::size_t>(allowed + 1));
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
    // Also while a second buffer is being read ahead: the reading stops and
    // the file is closed before the call returns.
    TempPath big;
    big.write(patternBytes(3u << 20));
    for (int allowed : {0, 600}) {
        Stopper stopper{allowed};
        EXPECT_EQ(fileCrc32(big.path(), engine, &Stopper::keepGoing, &stopper).status, Status::Abandoned);
        EXPECT_EQ(openDescriptorCount(), fdsBefore) << allowed;
    }
    // Asked after every block; saying yes all the way gives the checksum.
    Stopper all{1000};
    EXPECT_EQ(fileCrc32(file.path(), engine, &Stopper::keepGoing, &all).status, Status::Ok);
    EXPECT_EQ(all.calls, 10);
}

TEST_F(FileCrcTest, EngineErrorIsReportedWithItsNumber) {
    struct Thrower {
        static void hook(void*) { throw HostError(HostErrors::InvalidProcedureCall, "Invalid procedure call or argument"); }
    };
    TempPath file;
    file.write(patternBytes(5000));
    setYieldHook(&Thrower::hook, nullptr);
    const int fdsBefore = openDescriptorCount();
    const FileCrcResult r = fileCrc32(file.path(), engine);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, HostErrors::InvalidProcedureCall);
    EXPECT_EQ(r.errorDescription, "Invalid procedure call or argument");
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

// x^(8n) mod G applied to a raw register: appending n zero bytes. Plain
// polynomial arithmetic, independent of the tables and kernels.
std::uint32_t mulModG(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (int i = 0; i < 32; ++i) {
        if (a & 0x80000000u) product ^= b;
        a <<= 1;
        b = (b >> 1) ^ ((b & 1u) ? 0xEDB88320u : 0u);
    }
    return product;
}

std::uint32_t appendZeros(std::uint32_t crcFinished, std::uint64_t n) {
    std::uint32_t power = 0x80000000u, square = 0x00800000u;  // x^0, x^8
    for (; n; n >>= 1, square = mulModG(square, square))
        if (n & 1) power = mulModG(power, square);
    return ~mulModG(~crcFinished, power);
}

TEST_F(FileCrcTest, FilesOfTwoGibibytesAndMoreAreReadWhole) {
    const std::uint64_t size = (std::uint64_t{1} << 31) + 3000;
    TempPath file;
    file.write(std::string("head"));
    file.resize(size);
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (1u << 20))
        GTEST_SKIP() << "the temporary folder does not keep sparse files; the 2 GiB case would write 2 GiB";
    const std::string head = "head";
    const std::uint32_t headCrc = engine.ReferenceUpdate(0, {reinterpret_cast<const std::uint8_t*>(head.data()), 4});
    // Cross-check the oracle on a small case first.
    EXPECT_EQ(appendZeros(headCrc, 5000), engine.ReferenceUpdate(headCrc, std::vector<std::uint8_t>(5000)));
    const FileCrcResult r = fileCrc32(file.path(), engine);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(appendZeros(headCrc, size - 4)));
}

}  // namespace
