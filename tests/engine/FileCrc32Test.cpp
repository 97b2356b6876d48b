/*
 * Checks the CRC-32 of files, pipes and devices: the result text, the errors, and the exact blocks
 * in which bytes reach the kernel. A recorder put in at the kernel dispatch point notes each block
 * size, while the yield hook and the keepGoing callback stand for a host that watches, interferes
 * or stops the read. Regular files run under several read plans, which must not change any
 * outcome. Streams are fed by writer threads, so the end of data depends on the write end being
 * closed. Expected values come from separate arithmetic or the engine's reference routine, and
 * many tests compare the number of open descriptors before and after.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/HostError.h"
#include "engine/CrcKernels.h"
#include "engine/FileCrc32.h"
#include "engine/FileReadPlan.h"
#include "engine/clsCRC32.h"
#include "tests/support/TempFile.h"

namespace {

using Status = FileCrcResult::Status;

std::string hexUpper(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// The count includes the entries "." and ".." and the descriptor opendir itself uses. It is
// therefore too high by a fixed amount and only good for comparing two counts.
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
    // Static because a kernel is a plain function pointer with no argument for an object. Only one
    // recorder can be in use at a time, and each new one clears the sizes of the one before.
    static inline std::vector<std::size_t> sizes;
    static inline CrcKernel next = nullptr;
    static std::uint32_t kernel(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        sizes.push_back(n);
        return next(crc, p, n);
    }
    FeedRecorder() {
        sizes.clear();
        // Must be set before the recorder is installed, because kernel calls next without checking
        // it for null.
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
    // The hook's argument is usually a local of the test body, already destroyed here. Clearing it
    // keeps the next test from calling into that memory.
    void TearDown() override { setYieldHook(nullptr, nullptr); }
    clsCRC32 engine;
};

// `full` blocks of 2048 bytes, then one last block of `last` bytes.
std::vector<std::size_t> fullThenLast(std::size_t full, std::size_t last) {
    // fullThenLast(2, 100) gives 2048, 2048, 100.
    std::vector<std::size_t> v(full, 2048);
    v.push_back(last);
    return v;
}

// The block pattern, the result and the reliability rules must not depend on
// how the reader reads: every plan the reader supports runs the same cases.
class ReadPlanTest : public FileCrcTest, public ::testing::WithParamInterface<FileReadPlan> {
protected:
    void SetUp() override {
        // Kept in a member so that TearDown can put it back even when an ASSERT ends the test body
        // early.
        saved_ = fileReadPlan();
        setFileReadPlan(GetParam());
    }
    void TearDown() override {
        setFileReadPlan(saved_);
        // Overriding TearDown hides the base version, so it has to be called by hand; otherwise
        // the yield hook would stay in place.
        FileCrcTest::TearDown();
    }

private:
    FileReadPlan saved_{};
};

TEST_P(ReadPlanTest, FeedsTheEngineInTheBlockPattern) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> blocks;
    };
    // A block of 2048 is cut off only while more than 2049 bytes remain. The last block can thus
    // be 2049 bytes long, and a single byte is never left over on its own. 512 KiB + 1 is 524289
    // bytes: 255 blocks take 522240, and the remaining 2049 stay together.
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
        // Created anew for each case, which empties the recorded sizes. They are compared below
        // before ReferenceUpdate runs, so nothing that call does can add to the list.
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32(file.path(), engine);
        ASSERT_EQ(r.status, Status::Ok) << c.size << ": " << r.errorDescription;
        EXPECT_EQ(FeedRecorder::sizes, c.blocks) << "size " << c.size;
        // The host gets control once after each block and not once per read, so the count is the
        // same for every plan.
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
    const FileCrcResult r = fileCrc32(empty.path(), engine);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
    EXPECT_EQ(yields.calls, 0);
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST_F(FileCrcTest, EmptyRegularFileThatCannotBeOpenedIsStillZeroes) {
    TempPath empty;
    ASSERT_EQ(::chmod(empty.path().c_str(), 0), 0);
    // Removing the permissions does not stop root from opening the file. The probe tells whether
    // the refusal really happens for this user before the test relies on it.
    const int probe = ::open(empty.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this user may open any file (root), so the refusal cannot be staged";
    }
    // Success is expected although the open is refused, so for an empty regular file the answer
    // must not depend on opening it.
    const FileCrcResult r = fileCrc32(empty.path(), engine);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
}

TEST_F(FileCrcTest, ResultKeepsLeadingZerosAndIsUpperCase) {
    // Search small inputs for one whose CRC is below 0x10000000 and has a
    // letter digit, so both the padding and the case show.
    std::vector<std::uint8_t> content;
    std::uint32_t crc = 0;
    // The three bytes are the low 24 bits of i, so each round tries a new input. About one
    // checksum in sixteen starts with a zero digit, so the search ends quickly.
    for (std::uint32_t i = 0;; ++i) {
        content = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i >> 16)};
        crc = engine.ReferenceUpdate(0, content);
        const std::string h = hexUpper(crc);
        // Below 0x10000000 the first of eight digits is 0, which a format without padding would
        // drop. A letter is needed as well, because digits alone look the same in either case.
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
    // Numbers and texts are written out as Linux gives them, so the test also notices if the
    // reader replaced them by codes of its own. An empty path counts as a file that does not
    // exist.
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
    // Borrowed, not owned: the file must outlive the read that calls back into this object.
    const TempPath* file;
    std::uint64_t newSize;
    int calls = 0;
    static bool keepGoing(void* self) {
        auto* r = static_cast<Resizer*>(self);
        // The post-increment makes only the first call resize; later calls just count and let the
        // read go on.
        if (r->calls++ == 0) r->file->resize(r->newSize);
        return true;
    }
};

TEST_P(ReadPlanTest, FileThatShrinksWhileReadIsInputPastEndOfFile) {
    // Larger than one 1 MiB read, so the missing part is really read late.
    const std::size_t size = 3u << 20;
    // Cut to nothing, on a 1 MiB boundary, in the middle at 1.5 MiB, and by a single byte. Even
    // one missing byte must give an error and not the checksum of a shorter file.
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

TEST_P(ReadPlanTest, BytesAppendedWhileReadAreNotRead) {
    const std::size_t size = (2u << 20) + 5;
    TempPath file;
    const auto content = patternBytes(size);
    file.write(content);
    Resizer grower{&file, size + 10000};  // zeros appended after the length was taken
    const FileCrcResult r = fileCrc32(file.path(), engine, &Resizer::keepGoing, &grower);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    // The reference covers only the original bytes. The length taken at the start is the limit, so
    // had any of the added zeros been read, the checksum would differ.
    EXPECT_EQ(r.text, hexUpper(engine.ReferenceUpdate(0, content)));
}

TEST_P(ReadPlanTest, KeepGoingFalseAbandonsAndClosesTheFile) {
    struct Stopper {
        int allowed;
        int calls = 0;
        static bool keepGoing(void* self) {
            auto* s = static_cast<Stopper*>(self);
            // The refusing call is counted as well. With 1 allowed, the second question is
            // answered no, so calls ends at 2 and two blocks have been fed.
            return ++s->calls <= s->allowed;
        }
    };
    TempPath file;
    file.write(patternBytes(10 * 2048));
    const int fdsBefore = openDescriptorCount();
    // The file has ten blocks, so even the largest value stops at the ninth, before the end could
    // turn the result into Ok.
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
    // 600 blocks are 1228800 bytes, more than the 512 blocks of one 1 MiB read. Under the largest
    // plan the stop therefore falls inside the second buffer.
    for (int allowed : {0, 600}) {
        Stopper stopper{allowed};
        EXPECT_EQ(fileCrc32(big.path(), engine, &Stopper::keepGoing, &stopper).status, Status::Abandoned);
        EXPECT_EQ(openDescriptorCount(), fdsBefore) << allowed;
    }
    // Asked after every block; saying yes all the way gives the checksum.
    Stopper all{1000};
    EXPECT_EQ(fileCrc32(file.path(), engine, &Stopper::keepGoing, &all).status, Status::Ok);
    // Ten questions for ten blocks: the host is asked after the last one too, when nothing is left
    // to read.
    EXPECT_EQ(all.calls, 10);
}

TEST_F(FileCrcTest, EngineErrorIsReportedWithItsNumber) {
    struct Thrower {
        // Throws from inside the read, on a yield that 5000 bytes are sure to cause. The call has
        // to turn the exception into a Failed result, with the file closed, and not let it out.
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
    // The bits are reflected: the top bit stands for x^0. Going down from the top of a therefore
    // takes rising powers, and b is multiplied by x in each round by a right shift, with the
    // polynomial folded in when a bit falls out. With a = 0x80000000 only the first round adds
    // anything, and the product is b.
    for (int i = 0; i < 32; ++i) {
        if (a & 0x80000000u) product ^= b;
        a <<= 1;
        b = (b >> 1) ^ ((b & 1u) ? 0xEDB88320u : 0u);
    }
    return product;
}

std::uint32_t appendZeros(std::uint32_t crcFinished, std::uint64_t n) {
    // Raises x^8 to the power n by repeated squaring, so billions of zero bytes take about thirty
    // rounds. For n = 5, binary 101, the factors are x^8 and x^32, which gives x^40 for 40 zero
    // bits.
    std::uint32_t power = 0x80000000u, square = 0x00800000u;  // x^0, x^8
    for (; n; n >>= 1, square = mulModG(square, square))
        if (n & 1) power = mulModG(power, square);
    // A finished checksum is stored inverted. The inner ~ recovers the raw register, on which the
    // multiplication works, and the outer one finishes it again.
    return ~mulModG(~crcFinished, power);
}

TEST_F(FileCrcTest, FilesOfTwoGibibytesAndMoreAreReadWhole) {
    // Just past the largest signed 32-bit number, so a length or offset held in an int would
    // overflow.
    const std::uint64_t size = (std::uint64_t{1} << 31) + 3000;
    TempPath file;
    file.write(std::string("head"));
    file.resize(size);
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system. The file
    // should occupy almost nothing because resize leaves a hole; more than 1 MiB means the zeros
    // are really stored.
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (1u << 20))
        GTEST_SKIP() << "the temporary folder does not keep sparse files; the 2 GiB case would write 2 GiB";
    const std::string head = "head";
    const std::uint32_t headCrc = engine.ReferenceUpdate(0, {reinterpret_cast<const std::uint8_t*>(head.data()), 4});
    // Cross-check the oracle on a small case first.
    EXPECT_EQ(appendZeros(headCrc, 5000), engine.ReferenceUpdate(headCrc, std::vector<std::uint8_t>(5000)));
    const FileCrcResult r = fileCrc32(file.path(), engine);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    // The first four bytes are "head", so the zeros number size - 4.
    EXPECT_EQ(r.text, hexUpper(appendZeros(headCrc, size - 4)));
}

INSTANTIATE_TEST_SUITE_P(Plans, ReadPlanTest,
                         ::testing::Values(FileReadPlan{2048, false}, FileReadPlan{64 << 10, false},
                                           FileReadPlan{256 << 10, false}, FileReadPlan{512 << 10, false},
                                           FileReadPlan{64 << 10, true},
                                           FileReadPlan{1 << 20, true}),
                         [](const auto& info) {
                             // Both 64 KiB plans give the same number, so the suffix is needed to
                             // keep the test names unique.
                             return std::to_string(info.param.readSize >> 10) + "KiB" +
                                    (info.param.readAhead ? "_readAhead" : "_inTurn");
                         });

// ---- Sources whose size says nothing: pipes, FIFOs, devices, /proc ----

// Bit at a time, no table: independent of the engine's tables and kernels.
std::uint32_t bitwiseCrc(const std::vector<std::uint8_t>& bytes) {
    // The register starts with all bits set and is inverted at the end, as CRC-32 prescribes.
    // Without that start value, leading zero bytes would leave no trace.
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        r ^= b;
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return ~r;
}

// The blocks of an n-byte file, straight from the rule: 2048 bytes while more
// than 2049 remain, then the rest.
std::vector<std::size_t> expectedBlocks(std::size_t n) {
    std::vector<std::size_t> blocks;
    // 4098 gives 2048, then 2050 is still above the limit and gives another 2048, and the last 2
    // follow. Zero bytes give an empty list, which matches an engine that is never called.
    for (; n > 2049; n -= 2048) blocks.push_back(2048);
    if (n > 0) blocks.push_back(n);
    return blocks;
}

// A FIFO in its own temporary folder.
class Fifo {
public:
    Fifo() : path_(folder_.path() + "/fifo") {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    // Runs before folder_ is destroyed, so the folder is already empty when its own cleanup comes.
    ~Fifo() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    // Declared before path_, which is built from the folder's path in the constructor; members are
    // initialised in this order.
    TempPath folder_{TempPath::Kind::Folder};
    std::string path_;
};

// Opens the FIFO for writing once a reader has it open, and writes `content`
// in pieces of `piece` bytes. Gives up (never hangs the test) if no reader
// comes or the reader goes away.
class FifoWriter {
public:
    FifoWriter(const std::string& path, std::vector<std::uint8_t> content, std::size_t piece, bool holdSilently = false)
        : thread_([this, path, content = std::move(content), piece, holdSilently] {
              int fd = -1;
              // Waits at least five seconds in steps of a millisecond or more, and looks at stop_
              // each time so that the destructor need not sit out the whole wait.
              for (int tries = 0; fd < 0 && tries < 5000 && !stop_; ++tries) {
                  // A blocking open for writing would hang until a reader arrives, and then the
                  // destructor could never join the thread.
                  fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until a reader opens
                  if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              if (fd < 0) return;
              ::fcntl(fd, F_SETFL, 0);  // blocking writes from here on
              for (std::size_t done = 0; done < content.size() && !stop_;) {
                  const std::size_t n = std::min(piece, content.size() - done);
                  const ssize_t w = ::write(fd, content.data() + done, n);
                  if (w <= 0) break;  // the reader has gone (EPIPE; SIGPIPE is ignored)
                  // A pipe may take only part of a piece, so the next write starts after what was
                  // really accepted.
                  done += static_cast<std::size_t>(w);
              }
              while (holdSilently && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              ::close(fd);
          }) {}
    ~FifoWriter() {
        // Has to be set before the join: a writer that holds the pipe silently or still waits for
        // a reader leaves its loop only when it sees this flag.
        stop_ = true;
        thread_.join();
    }

private:
    // Declared before thread_, so it is initialised before the thread starts and reads it. In the
    // other order the thread could look at it too early.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class StreamTest : public FileCrcTest {
protected:
    // By default a write to a pipe whose reader has gone ends the process. Ignored, the signal
    // leaves write to return an error, on which the writer stops. The setting holds for the whole
    // test program.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(StreamTest, FifoIsReadToItsEndInTheBlockPattern) {
    const std::size_t sizes[] = {1, 3, 2048, 2049, 2050, 4097, 4098, (64u << 10) + 2050, (256u << 10) + 2049,
                                 (256u << 10) + 2050, 600001};
    // Odd piece sizes make the reads end anywhere relative to the blocks.
    const std::size_t pieces[] = {777, 65536};
    for (std::size_t size : sizes)
        for (std::size_t piece : pieces) {
            Fifo fifo;
            const auto content = patternBytes(size, size + piece);
            YieldCounter yields;
            setYieldHook(&YieldCounter::hook, &yields);
            FeedRecorder recorder;
            const int fdsBefore = openDescriptorCount();
            FileCrcResult r;
            {
                // The inner scope joins the writer before the checks. Its descriptor belongs to
                // this same process and would otherwise still be counted when the open descriptors
                // are compared.
                FifoWriter writer(fifo.path(), content, piece);
                r = fileCrc32(fifo.path(), engine);
            }
            ASSERT_EQ(r.status, Status::Ok) << size << ": " << r.errorDescription;
            EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content))) << size << " in pieces of " << piece;
            EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size)) << size << " in pieces of " << piece;
            // One yield per block; a wait for the writer may add some.
            EXPECT_GE(yields.calls, static_cast<int>(expectedBlocks(size).size()));
            EXPECT_EQ(openDescriptorCount(), fdsBefore);
        }
}

TEST_F(StreamTest, FifoThatEndsWithoutDataIsZeroes) {
    Fifo fifo;
    FeedRecorder recorder;
    FileCrcResult r;
    {
        // With empty content the writer opens the FIFO and closes it at once. The reader has to
        // tell a writer that came and went, which is the end, from one that has not come yet.
        FifoWriter writer(fifo.path(), {}, 1);
        r = fileCrc32(fifo.path(), engine);
    }
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

TEST_F(StreamTest, PipeNamedThroughDevFdIsRead) {
    // What a shell's <(printf abc) hands over.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Three bytes fit into the pipe's buffer, so no writer thread is needed. The write end is
    // closed before the read, or the end of data would never arrive.
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    const FileCrcResult r = fileCrc32("/dev/fd/" + std::to_string(ends[0]), engine);
    ::close(ends[0]);
    EXPECT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, "352441C2");
}

// An open descriptor (standard input) is read where it stands, blocking,
// in the same blocks as a named pipe; it stays open with its flags.
TEST_F(StreamTest, OpenBlockingPipeIsReadToItsEndAndLeftOpen) {
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{2050}, std::size_t{(256u << 10) + 2050}}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // Status flags belong to the open file description, which other processes may share, as
        // with an inherited standard input. A non-blocking mode left behind would affect them too.
        const int flagsBefore = ::fcntl(ends[0], F_GETFL);
        const auto content = patternBytes(size, size + 1);
        std::thread writer([&] {
            // Pieces of 777 bytes make the reads end anywhere relative to the blocks.
            for (std::size_t done = 0; done < content.size();) {
                const ssize_t w = ::write(ends[1], content.data() + done, std::min<std::size_t>(777, content.size() - done));
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
            ::close(ends[1]);
        });
        FeedRecorder recorder;
        const FileCrcResult r = streamCrc32(ends[0], engine);
        writer.join();
        EXPECT_EQ(r.status, Status::Ok) << size << ": " << r.errorDescription;
        EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content))) << size;
        EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size)) << size;
        EXPECT_EQ(::fcntl(ends[0], F_GETFL), flagsBefore) << size;
        ::close(ends[0]);
    }
}

TEST_F(StreamTest, OpenRegularFileIsReadFromItsCurrentOffset) {
    TempPath file;
    file.write(std::string("xyzabc"));
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Skips "xyz", leaving "abc" with its known checksum. A reader that went back to the start
    // would include the first three bytes and give another value.
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    const FileCrcResult r = streamCrc32(fd, engine);
    ::close(fd);
    EXPECT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, "352441C2");
}

TEST_F(StreamTest, ReadErrorOnAnOpenDescriptorIsTheSystemError) {
    TempPath folder(TempPath::Kind::Folder);
    // Opening a folder for reading succeeds and only reading from it fails, so the error tested
    // here comes from the read and not from an open.
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FileCrcResult r = streamCrc32(fd, engine);
    ::close(fd);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, EISDIR);
    EXPECT_EQ(r.errorDescription, std::strerror(EISDIR));
}

TEST_F(StreamTest, ProcFileIsReadDespiteReportingLengthZero) {
    const char* path = "/proc/version";
    struct stat st {};
    ASSERT_EQ(::stat(path, &st), 0);
    // A reported size of 0 normally means the checksum of no bytes. This file has content all the
    // same, so that shortcut may be taken for regular files that are really empty, but not here.
    ASSERT_EQ(st.st_size, 0) << "the case needs a pseudo-file that reports no length";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> content{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(content.empty());
    const FileCrcResult r = fileCrc32(path, engine);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content)));
    EXPECT_NE(r.text, "00000000");
}

TEST_F(StreamTest, NullDeviceIsZeroesWithoutAnEngineCall) {
    FeedRecorder recorder;
    const FileCrcResult r = fileCrc32("/dev/null", engine);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

// Stands for the window: its event pump (the yield hook) is where the person
// leaves, and keepGoing then says stop.
struct LeavingHost {
    int yieldsBeforeLeaving;
    int yields = 0;
    bool left = false;
    static void hook(void* self) {
        auto* h = static_cast<LeavingHost*>(self);
        // The flag is set on the yield that reaches the limit and read by keepGoing afterwards.
        // With a limit of 1, the host has left by the first question.
        if (++h->yields >= h->yieldsBeforeLeaving) h->left = true;
    }
    static bool keepGoing(void* self) { return !static_cast<LeavingHost*>(self)->left; }
};

TEST_F(StreamTest, EndlessSourceRunsUntilTheHostLeaves) {
    const int fdsBefore = openDescriptorCount();
    // 3000 blocks are 6144000 bytes, enough to pass through many reads before the stop.
    for (int yields : {1, 3000}) {
        LeavingHost host{yields};
        setYieldHook(&LeavingHost::hook, &host);
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32("/dev/zero", engine, &LeavingHost::keepGoing, &host);
        EXPECT_EQ(r.status, Status::Abandoned);
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(r.errorNumber, 0);
        // The device always has data, so no yield is spent on waiting and each one stands for one
        // block. Since the end never comes, every block is a full 2048 bytes.
        EXPECT_EQ(FeedRecorder::sizes, std::vector<std::size_t>(static_cast<std::size_t>(yields), 2048));
        EXPECT_EQ(openDescriptorCount(), fdsBefore);
    }
}

TEST_F(StreamTest, SilentFifoKeepsYieldingAndCanBeAbandoned) {
    struct Case {
        const char* what;
        bool writer;
    };
    for (const Case c : {Case{"writer connected but silent", true}, Case{"no writer at all", false}}) {
        Fifo fifo;
        LeavingHost host{5};
        setYieldHook(&LeavingHost::hook, &host);
        FeedRecorder recorder;
        const int fdsBefore = openDescriptorCount();
        FileCrcResult r;
        {
            std::unique_ptr<FifoWriter> writer;
            // The last argument keeps the write end open without sending anything, so the reader
            // sees neither data nor an end. Without a writer, the open itself must not block
            // either.
            if (c.writer) writer = std::make_unique<FifoWriter>(fifo.path(), std::vector<std::uint8_t>{}, 1, true);
            r = fileCrc32(fifo.path(), engine, &LeavingHost::keepGoing, &host);
        }
        EXPECT_EQ(r.status, Status::Abandoned) << c.what;
        // No block is ever fed, so all five yields come from waiting. A reader that simply blocked
        // here would never give the host the chance to leave.
        EXPECT_EQ(host.yields, 5) << c.what;
        EXPECT_TRUE(FeedRecorder::sizes.empty()) << c.what;
        EXPECT_EQ(openDescriptorCount(), fdsBefore) << c.what;
    }
}

TEST_F(StreamTest, SourceThatCannotBeOpenedIsAnErrorNotZeroes) {
    // A socket has a name in the file system but cannot be opened.
    TempPath folder(TempPath::Kind::Folder);
    const std::string path = folder.path() + "/socket";
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind is what creates the name in the folder. Closing the socket does not remove it, so it is
    // unlinked separately after the read.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const FileCrcResult r = fileCrc32(path, engine);
    ::close(s);
    ::unlink(path.c_str());
    EXPECT_EQ(r.status, Status::Failed);
    // The number Linux gives when a socket is opened as a file. Its reported size says nothing
    // about content and must not lead to the zero checksum of an empty file.
    EXPECT_EQ(r.errorNumber, ENXIO);
    EXPECT_EQ(r.errorDescription, "No such device or address");
    EXPECT_TRUE(r.text.empty());
}

}  // namespace
