#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/HostError.h"
#include "engine/CrcKernels.h"
#include "engine/FileReader.h"
#include "engine/FileReadPlan.h"
#include "engine/clsCRC32.h"
#include "engine/testing/EngineTesting.h"
#include "tests/engine/FileReaderTesting.h"
#include "tests/support/TempFile.h"

// The reader's behaviour on every operating system: block pattern, results,
// failures, abandoning, progress. What only one system has (FIFOs, /proc,
// named pipes) is in FileReaderPosixTest.cpp and FileReaderWindowsTest.cpp.
namespace {

// `full` blocks of 2048 bytes, then one last block of `last` bytes.
std::vector<std::size_t> fullThenLast(std::size_t full, std::size_t last) {
    std::vector<std::size_t> v(full, 2048);
    v.push_back(last);
    return v;
}

// The block pattern, the result and the reliability rules must not depend on
// how the reader reads: every plan the reader supports runs the same cases.
class ReadPlanTest : public FileCrcTest, public ::testing::WithParamInterface<FileReadPlan> {
protected:
    void SetUp() override {
        saved_ = fileReadPlan();
        setFileReadPlan(GetParam());
    }
    void TearDown() override {
        setFileReadPlan(saved_);
        FileCrcTest::TearDown();
    }

private:
    FileReadPlan saved_{};
};

// Lets the read go on for `allowed` questions, then abandons it.
struct Stopper {
    int allowed;
    int calls = 0;
    static bool keepGoing(void* self, const ReadProgress&) {
        auto* s = static_cast<Stopper*>(self);
        return ++s->calls <= s->allowed;
    }
};

TEST_P(ReadPlanTest, FeedsTheEngineInTheBlockPattern) {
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
        // Around the other read sizes the reader may use.
        {(64u << 10) + 2049, fullThenLast(32, 2049)},
        {(64u << 10) + 2050, fullThenLast(33, 2)},
        {(256u << 10) + 2049, fullThenLast(128, 2049)},
        {(256u << 10) + 2050, fullThenLast(129, 2)},
        {(512u << 10) + 1, fullThenLast(255, 2049)},
    };
    for (const auto& c : cases) {
        TempPath file;
        const auto content = patternBytes(c.size, c.size);
        file.write(content);
        YieldCounter yields;
        setYieldHook(&YieldCounter::hook, &yields);
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path());
        ASSERT_EQ(r.status, Status::Ok) << c.size << ": " << r.errorDescription;
        EXPECT_EQ(FeedRecorder::sizes, c.blocks) << "size " << c.size;
        EXPECT_EQ(yields.calls, static_cast<int>(c.blocks.size())) << "size " << c.size;
        EXPECT_EQ(r.text, hexUpper(engine.ReferenceUpdate(0, content))) << "size " << c.size;
    }
}

TEST_F(FileCrcTest, EmptyFileIsZeroesWithoutAnEngineCall) {
    TempPath empty;
    YieldCounter yields;
    setYieldHook(&YieldCounter::hook, &yields);
    FeedRecorder recorder;
    const int fdsBefore = openDescriptorCount();
    const FileCrcResult r = fileCrc32(empty.path());
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
    EXPECT_EQ(yields.calls, 0);
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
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
    const FileCrcResult r = fileCrc32(file.path());
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text.size(), 8u);
    EXPECT_EQ(r.text[0], '0');
    EXPECT_EQ(r.text, hexUpper(crc));
}

TEST_F(FileCrcTest, UnreadablePathsGiveTheSystemError) {
    TempPath folder(TempPath::Kind::Folder);
    expectFailures({
        {folder.path() + "/no-such-file", 2, "No such file or directory"},
        {folder.path(), 21, "Is a directory"},
        {folder.path() + "/no-such-folder/file", 2, "No such file or directory"},
        {"", 2, "No such file or directory"},
    });
}

// After the first block, changes the file's length to `newSize`.
struct Resizer {
    const TempPath* file;
    std::uint64_t newSize;
    int calls = 0;
    static bool keepGoing(void* self, const ReadProgress&) {
        auto* r = static_cast<Resizer*>(self);
        if (r->calls++ == 0) r->file->resize(r->newSize);
        return true;
    }
};

TEST_P(ReadPlanTest, FileThatShrinksWhileReadIsInputPastEndOfFile) {
    // Larger than one 1 MiB read, so the missing part is really read late.
    const std::size_t size = 3u << 20;
    const std::uint64_t shrunk[] = {0, 1u << 20, (3u << 20) / 2, size - 1};
    const int fdsBefore = openDescriptorCount();
    for (std::uint64_t newSize : shrunk) {
        TempPath file;
        file.write(patternBytes(size));
        Resizer resizer{&file, newSize};
        const FileCrcResult r = fileCrc32(file.path(), &Resizer::keepGoing, &resizer);
        EXPECT_EQ(r.status, Status::Failed) << newSize;
        EXPECT_EQ(r.errorNumber, HostErrors::InputPastEndOfFile) << newSize;
        EXPECT_EQ(r.errorDescription, "Input past end of file") << newSize;
        EXPECT_TRUE(r.text.empty());
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST_P(ReadPlanTest, BytesAppendedWhileReadAreNotRead) {
    const std::size_t size = (2u << 20) + 5;
    TempPath file;
    const auto content = patternBytes(size);
    file.write(content);
    Resizer grower{&file, size + 10000};  // zeros appended after the length was taken
    const FileCrcResult r = fileCrc32(file.path(), &Resizer::keepGoing, &grower);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(engine.ReferenceUpdate(0, content)));
}

TEST_P(ReadPlanTest, KeepGoingFalseAbandonsAndClosesTheFile) {
    TempPath file;
    file.write(patternBytes(10 * 2048));
    const int fdsBefore = openDescriptorCount();
    for (int allowed : {0, 1, 8}) {
        Stopper stopper{allowed};
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path(), &Stopper::keepGoing, &stopper);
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
        EXPECT_EQ(fileCrc32(big.path(), &Stopper::keepGoing, &stopper).status, Status::Abandoned);
        EXPECT_EQ(openDescriptorCount(), fdsBefore) << allowed;
    }
    // Asked after every block; saying yes all the way gives the checksum.
    Stopper all{1000};
    EXPECT_EQ(fileCrc32(file.path(), &Stopper::keepGoing, &all).status, Status::Ok);
    EXPECT_EQ(all.calls, 10);
}

TEST_F(FileCrcTest, EngineErrorIsReportedWithItsNumber) {
    struct Thrower {
        static void hook(void*) {
            throw HostError(HostErrors::InvalidProcedureCall, "Invalid procedure call or argument");
        }
    };
    TempPath file;
    file.write(patternBytes(5000));
    setYieldHook(&Thrower::hook, nullptr);
    const int fdsBefore = openDescriptorCount();
    const FileCrcResult r = fileCrc32(file.path());
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, HostErrors::InvalidProcedureCall);
    EXPECT_EQ(r.errorDescription, "Invalid procedure call or argument");
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST_P(ReadPlanTest, TellsTheHostTheBytesDoneAndTheFileSize) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4097}, std::size_t{(1u << 20) + 2050}}) {
        TempPath file;
        file.write(patternBytes(size, size));
        ProgressLog log;
        FeedRecorder recorder;
        ASSERT_EQ(fileCrc32(file.path(), &ProgressLog::keepGoing, &log).status, Status::Ok);
        ASSERT_EQ(log.seen.size(), FeedRecorder::sizes.size()) << size;
        std::uint64_t done = 0;
        for (std::size_t i = 0; i < log.seen.size(); ++i) {
            done += FeedRecorder::sizes[i];
            EXPECT_EQ(log.seen[i].done, done) << size << " block " << i;
            EXPECT_EQ(log.seen[i].total, std::optional<std::uint64_t>(size)) << size << " block " << i;
        }
        EXPECT_EQ(done, size);
    }
}

// What a sink was handed, and whether two of its calls ever overlapped (the
// reader may call it from a thread of its own, but from one at a time).
struct SinkLog {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::uint8_t> sunk;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> otherThread{false};
    static void consume(void* self, const std::uint8_t* data, std::size_t size) {
        auto* s = static_cast<SinkLog*>(self);
        if (s->inside.fetch_add(1) != 0) s->overlapped = true;
        if (std::this_thread::get_id() != s->caller) s->otherThread = true;
        s->sunk.insert(s->sunk.end(), data, data + size);
        s->inside.fetch_sub(1);
    }
};

TEST_P(ReadPlanTest, OneReadFeedsTheSinkEveryByteInOrder) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2049}, std::size_t{(64u << 10) + 3},
                             std::size_t{(512u << 10) + 2049}, std::size_t{(512u << 10) + 2050},
                             std::size_t{(1u << 20) + 2050}, std::size_t{(3u << 20) + 5}}) {
        SCOPED_TRACE(size);
        TempPath file;
        const auto content = patternBytes(size, size + 7);
        file.write(content);
        SinkLog log;
        const ByteSink sink{&SinkLog::consume, &log};
        ProgressLog progress;
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path(), &ProgressLog::keepGoing, &progress, &sink);
        ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
        // The checksum, its block pattern and the questions are those without
        // a sink.
        EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content)));
        EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size));
        EXPECT_EQ(progress.seen.size(), FeedRecorder::sizes.size());
        // The sink had every byte once, in file order, one call at a time,
        // and all of them before the call returned.
        EXPECT_TRUE(log.sunk == content);
        EXPECT_FALSE(log.overlapped);
    }
}

// The window's Exit, or a newer file, in the middle of a read that also feeds
// a digest; and a digest that fails: the read ends with the descriptor closed
// and the sink no longer called once it has returned.
TEST_P(ReadPlanTest, OneReadWithASinkEndsCleanlyWhenAbandonedOrWhenTheSinkFails) {
    struct FailingSink {
        std::size_t failAt;
        std::size_t had = 0;
        static void consume(void* self, const std::uint8_t*, std::size_t size) {
            auto* s = static_cast<FailingSink*>(self);
            s->had += size;
            if (s->had > s->failAt)
                throw HostError(HostErrors::InvalidProcedureCall, "Invalid procedure call or argument");
        }
    };
    TempPath file;
    const auto content = patternBytes((3u << 20) + 5);
    file.write(content);
    const int fdsBefore = openDescriptorCount();
    for (int allowed : {0, 1, 700}) {
        SCOPED_TRACE(allowed);
        SinkLog log;
        const ByteSink sink{&SinkLog::consume, &log};
        Stopper stopper{allowed};
        const FileCrcResult r = fileCrc32(file.path(), &Stopper::keepGoing, &stopper, &sink);
        EXPECT_EQ(r.status, Status::Abandoned);
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(stopper.calls, allowed + 1);
        // Whatever the sink had is the file's start.
        const std::size_t had = log.sunk.size();
        ASSERT_LE(had, content.size());
        EXPECT_TRUE(std::equal(log.sunk.begin(), log.sunk.end(), content.begin()));
        EXPECT_EQ(openDescriptorCount(), fdsBefore);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(log.sunk.size(), had);
    }
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{(1u << 20) + 1}, content.size() - 1}) {
        SCOPED_TRACE(failAt);
        FailingSink failing{failAt};
        const ByteSink sink{&FailingSink::consume, &failing};
        const FileCrcResult r = fileCrc32(file.path(), nullptr, nullptr, &sink);
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_EQ(r.errorNumber, HostErrors::InvalidProcedureCall);
        EXPECT_EQ(r.errorDescription, "Invalid procedure call or argument");
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(openDescriptorCount(), fdsBefore);
    }
}

TEST_P(ReadPlanTest, BytesAloneGoToTheSinkWithProgressAndNoChecksum) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{5}, std::size_t{(64u << 10) + 1}, std::size_t{(2u << 20) + 3}}) {
        SCOPED_TRACE(size);
        TempPath file;
        const auto content = patternBytes(size, size + 11);
        file.write(content);
        SinkLog log;
        const ByteSink sink{&SinkLog::consume, &log};
        ProgressLog progress;
        FeedRecorder recorder;
        const FileCrcResult r = fileBytes(file.path(), sink, &ProgressLog::keepGoing, &progress);
        ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(FeedRecorder::sizes.empty());  // the engine is not used at all
        EXPECT_TRUE(log.sunk == content);
        EXPECT_FALSE(log.otherThread);
        // Asked after every piece of at most 64 KiB, told the bytes done and the size.
        EXPECT_GE(progress.seen.size(), (size + (64u << 10) - 1) / (64u << 10));
        std::uint64_t before = 0;
        for (const ReadProgress& p : progress.seen) {
            EXPECT_GT(p.done, before);
            EXPECT_LE(p.done - before, 64u << 10);
            before = p.done;
        }
        if (!progress.seen.empty()) {
            EXPECT_EQ(progress.seen.back().done, size);
            EXPECT_EQ(progress.seen.back().total, std::optional<std::uint64_t>(size));
        }
    }
}

// A host handler run from the reader's question (a second Browse during a
// yield) reads other files on the same thread before the first read goes
// on: each read keeps its own bytes, and a thread's later reads, large and
// small, are right too.
TEST_P(ReadPlanTest, AReadStartedDuringAnotherKeepsBothApart) {
    TempPath outerFile, innerFile, smallFile;
    const auto outer = patternBytes((300u << 10) + 5, 1);
    const auto inner = patternBytes((200u << 10) + 7, 2);
    const auto small = patternBytes(100, 3);
    outerFile.write(outer);
    innerFile.write(inner);
    smallFile.write(small);
    struct Host {
        const std::string* inner;
        const std::string* small;
        std::vector<FileCrcResult> nested;
        int asked = 0;
        static bool keepGoing(void* self, const ReadProgress&) {
            auto* host = static_cast<Host*>(self);
            // Twice, in the middle of the first read's buffer.
            if (++host->asked == 3 || host->asked == 5) {
                host->nested.push_back(fileCrc32(*host->inner));
                host->nested.push_back(fileCrc32(*host->small));
            }
            return true;
        }
    } host{&innerFile.path(), &smallFile.path(), {}, 0};
    const FileCrcResult r = fileCrc32(outerFile.path(), &Host::keepGoing, &host);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(bitwiseCrc(outer)));
    ASSERT_EQ(host.nested.size(), 4u);
    for (std::size_t i = 0; i < host.nested.size(); i += 2) {
        EXPECT_EQ(host.nested[i].text, hexUpper(bitwiseCrc(inner))) << i;
        EXPECT_EQ(host.nested[i + 1].text, hexUpper(bitwiseCrc(small))) << i;
    }
    // One after another on the thread: small, large, small again.
    EXPECT_EQ(fileCrc32(smallFile.path()).text, hexUpper(bitwiseCrc(small)));
    EXPECT_EQ(fileCrc32(outerFile.path()).text, hexUpper(bitwiseCrc(outer)));
    EXPECT_EQ(fileCrc32(innerFile.path()).text, hexUpper(bitwiseCrc(inner)));
}

INSTANTIATE_TEST_SUITE_P(Plans, ReadPlanTest,
                         ::testing::Values(FileReadPlan{2048, false}, FileReadPlan{64 << 10, false},
                                           FileReadPlan{256 << 10, false}, FileReadPlan{512 << 10, false},
                                           FileReadPlan{64 << 10, true}, FileReadPlan{1 << 20, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.readSize >> 10) + "KiB" +
                                    (info.param.readAhead ? "_readAhead" : "_inTurn");
                         });

}  // namespace
