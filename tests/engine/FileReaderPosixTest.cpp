#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/CrcKernels.h"
#include "engine/FileReader.h"
#include "engine/clsCRC32.h"
#include "tests/engine/FileReaderTesting.h"
#include "tests/support/TempFile.h"

// The reader on POSIX systems: what only they have (permissions, sparse
// files, FIFOs, /dev, /proc, sockets).
namespace {

TEST_F(FileCrcTest, EmptyRegularFileThatCannotBeOpenedIsStillZeroes) {
    TempPath empty;
    ASSERT_EQ(::chmod(empty.path().c_str(), 0), 0);
    const int probe = ::open(empty.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this user may open any file (root), so the refusal cannot be staged";
    }
    const FileCrcResult r = fileCrc32(empty.path());
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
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
    const FileCrcResult r = fileCrc32(file.path());
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(appendZeros(headCrc, size - 4)));
}

// ---- Sources whose size says nothing: pipes, FIFOs, devices, /proc ----

// A FIFO in its own temporary folder.
class Fifo {
public:
    Fifo() : path_(folder_.path() + "/fifo") {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    ~Fifo() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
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
              for (int tries = 0; fd < 0 && tries < 5000 && !stop_; ++tries) {
                  fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until a reader opens
                  if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              if (fd < 0) return;
              ::fcntl(fd, F_SETFL, 0);  // blocking writes from here on
              for (std::size_t done = 0; done < content.size() && !stop_;) {
                  const std::size_t n = std::min(piece, content.size() - done);
                  const ssize_t w = ::write(fd, content.data() + done, n);
                  if (w <= 0) break;  // the reader has gone (EPIPE; SIGPIPE is ignored)
                  done += static_cast<std::size_t>(w);
              }
              while (holdSilently && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              ::close(fd);
          }) {}
    ~FifoWriter() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class StreamTest : public FileCrcTest {
protected:
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(StreamTest, FifoIsReadToItsEndInTheBlockPattern) {
    const std::size_t sizes[] = {
        1, 3, 2048, 2049, 2050, 4097, 4098, (64u << 10) + 2050, (256u << 10) + 2049, (256u << 10) + 2050, 600001};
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
                FifoWriter writer(fifo.path(), content, piece);
                r = fileCrc32(fifo.path());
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
        FifoWriter writer(fifo.path(), {}, 1);
        r = fileCrc32(fifo.path());
    }
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

TEST_F(StreamTest, PipeNamedThroughDevFdIsRead) {
    // What a shell's <(printf abc) hands over.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    const FileCrcResult r = fileCrc32("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    EXPECT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, "352441C2");
}

TEST_F(StreamTest, PipeTellsTheHostTheBytesDoneAndNoSize) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const auto content = patternBytes(5000, 4);
    ASSERT_EQ(::write(ends[1], content.data(), content.size()), 5000);
    ::close(ends[1]);
    ProgressLog log;
    const FileCrcResult r = fileCrc32("/dev/fd/" + std::to_string(ends[0]), &ProgressLog::keepGoing, &log);
    ::close(ends[0]);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    // Asked after every block, with the bytes so far and no size.
    std::vector<std::uint64_t> done, want;
    for (const ReadProgress& p : log.seen) {
        done.push_back(p.done);
        EXPECT_FALSE(p.total.has_value());
    }
    std::uint64_t sum = 0;
    for (std::size_t block : expectedBlocks(content.size())) want.push_back(sum += block);
    EXPECT_EQ(done, want);
}

// An open descriptor (standard input) is read where it stands, blocking,
// in the same blocks as a named pipe; it stays open with its flags.
TEST_F(StreamTest, OpenBlockingPipeIsReadToItsEndAndLeftOpen) {
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{2050}, std::size_t{(256u << 10) + 2050}}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const int flagsBefore = ::fcntl(ends[0], F_GETFL);
        const auto content = patternBytes(size, size + 1);
        std::thread writer([&] {
            // Pieces of 777 bytes make the reads end anywhere relative to the blocks.
            for (std::size_t done = 0; done < content.size();) {
                const ssize_t w =
                    ::write(ends[1], content.data() + done, std::min<std::size_t>(777, content.size() - done));
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
            ::close(ends[1]);
        });
        FeedRecorder recorder;
        const FileCrcResult r = streamCrc32(ends[0]);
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
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    const FileCrcResult r = streamCrc32(fd);
    ::close(fd);
    EXPECT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, "352441C2");
}

TEST_F(StreamTest, ReadErrorOnAnOpenDescriptorIsTheSystemError) {
    TempPath folder(TempPath::Kind::Folder);
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FileCrcResult r = streamCrc32(fd);
    ::close(fd);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, EISDIR);
    EXPECT_EQ(r.errorDescription, std::strerror(EISDIR));
}

TEST_F(StreamTest, ProcFileIsReadDespiteReportingLengthZero) {
    const char* path = "/proc/version";
    struct stat st {};
    ASSERT_EQ(::stat(path, &st), 0);
    ASSERT_EQ(st.st_size, 0) << "the case needs a pseudo-file that reports no length";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> content{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(content.empty());
    const FileCrcResult r = fileCrc32(path);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content)));
    EXPECT_NE(r.text, "00000000");
}

TEST_F(StreamTest, NullDeviceIsZeroesWithoutAnEngineCall) {
    FeedRecorder recorder;
    const FileCrcResult r = fileCrc32("/dev/null");
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

TEST_F(StreamTest, EndlessSourceRunsUntilTheHostLeaves) {
    const int fdsBefore = openDescriptorCount();
    for (int yields : {1, 3000}) {
        LeavingHost host{yields};
        setYieldHook(&LeavingHost::hook, &host);
        FeedRecorder recorder;
        const FileCrcResult r = fileCrc32("/dev/zero", &LeavingHost::keepGoing, &host);
        EXPECT_EQ(r.status, Status::Abandoned);
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(r.errorNumber, 0);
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
            if (c.writer) writer = std::make_unique<FifoWriter>(fifo.path(), std::vector<std::uint8_t>{}, 1, true);
            r = fileCrc32(fifo.path(), &LeavingHost::keepGoing, &host);
        }
        EXPECT_EQ(r.status, Status::Abandoned) << c.what;
        EXPECT_EQ(host.yields, 5) << c.what;
        EXPECT_TRUE(FeedRecorder::sizes.empty()) << c.what;
        EXPECT_EQ(openDescriptorCount(), fdsBefore) << c.what;
    }
}

// What a sink was handed.
struct ByteLog {
    std::vector<std::uint8_t> bytes;
    static void consume(void* self, const std::uint8_t* data, std::size_t size) {
        auto& v = static_cast<ByteLog*>(self)->bytes;
        v.insert(v.end(), data, data + size);
    }
};

TEST_F(StreamTest, FifoFeedsTheSinkWithOrWithoutTheChecksum) {
    for (const bool withCrc : {true, false})
        for (const std::size_t size : {std::size_t{0}, std::size_t{2050}, std::size_t{600001}}) {
            SCOPED_TRACE(std::to_string(size) + (withCrc ? " with the checksum" : " bytes alone"));
            Fifo fifo;
            const auto content = patternBytes(size, size + 13);
            ByteLog log;
            const ByteSink sink{&ByteLog::consume, &log};
            FeedRecorder recorder;
            FileCrcResult r;
            {
                FifoWriter writer(fifo.path(), content, 777);
                r = withCrc ? fileCrc32(fifo.path(), nullptr, nullptr, &sink) : fileBytes(fifo.path(), sink);
            }
            ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
            EXPECT_TRUE(log.bytes == content);
            if (withCrc) {
                EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content)));
                EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size));
            } else {
                EXPECT_TRUE(r.text.empty());  // not even "00000000" for no bytes
                EXPECT_TRUE(FeedRecorder::sizes.empty());
            }
        }
}

// The sink hears what it is fed from before the first byte: a regular file
// with a size can be read again; a FIFO, /proc's files of length 0, an empty
// file and /dev/null give their bytes once.
TEST_F(StreamTest, TheSinkHearsWhetherTheSourceCanBeReadAgainBeforeAnyByte) {
    struct Heard {
        std::vector<std::uint8_t> bytes;
        std::vector<bool> answers;  // each answer, in turn
        std::size_t bytesBeforeOpened = 0;
        static void consume(void* self, const std::uint8_t* data, std::size_t size) {
            auto& h = *static_cast<Heard*>(self);
            h.bytes.insert(h.bytes.end(), data, data + size);
        }
        static void opened(void* self, bool rereadable) {
            auto& h = *static_cast<Heard*>(self);
            h.bytesBeforeOpened = h.bytes.size();
            h.answers.push_back(rereadable);
        }
    };
    const auto content = patternBytes(300000, 7);
    TempPath regular, empty;
    regular.write(std::string(content.begin(), content.end()));
    empty.write("");
    Fifo fifo;
    const struct {
        const char* what;
        std::string path;
        bool rereadable;
        bool withWriter = false;
    } cases[] = {
        {"a regular file", regular.path(), true},      {"an empty regular file", empty.path(), false},
        {"/proc/self/stat", "/proc/self/stat", false}, {"/dev/null", "/dev/null", false},
        {"a FIFO", fifo.path(), false, true},
    };
    for (const auto& c : cases)
        for (const bool withCrc : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withCrc ? " with the checksum" : " bytes alone"));
            Heard heard;
            const ByteSink sink{&Heard::consume, &heard, &Heard::opened};
            FileCrcResult r;
            {
                std::optional<FifoWriter> writer;
                if (c.withWriter) writer.emplace(fifo.path(), content, 4096);
                r = withCrc ? fileCrc32(c.path, nullptr, nullptr, &sink) : fileBytes(c.path, sink);
            }
            ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
            EXPECT_EQ(heard.answers, std::vector<bool>{c.rereadable});
            EXPECT_EQ(heard.bytesBeforeOpened, 0u);
            if (c.path == regular.path() || c.withWriter) {
                EXPECT_TRUE(heard.bytes == content);
            }
        }
}

TEST_F(StreamTest, SilentFifoWithBytesAloneKeepsYieldingAndCanBeAbandoned) {
    Fifo fifo;
    LeavingHost host{5};
    setYieldHook(&LeavingHost::hook, &host);
    ByteLog log;
    const int fdsBefore = openDescriptorCount();
    const FileCrcResult r = fileBytes(fifo.path(), ByteSink{&ByteLog::consume, &log}, &LeavingHost::keepGoing, &host);
    EXPECT_EQ(r.status, Status::Abandoned);
    EXPECT_EQ(host.yields, 5);
    EXPECT_TRUE(log.bytes.empty());
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

// A redirected file on standard input is read from where it stands, and
// what remains from there is its total.
TEST_F(StreamTest, OpenRegularFileReportsWhatRemainsAsItsTotal) {
    TempPath file;
    file.write(patternBytes(5000, 12));
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    ProgressLog log;
    const FileCrcResult r = streamCrc32(fd, &ProgressLog::keepGoing, &log);
    ::close(fd);
    ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
    ASSERT_EQ(log.seen.size(), 2u);  // 2048 + 1952
    EXPECT_EQ(log.seen[0].done, 2048u);
    EXPECT_EQ(log.seen[1].done, 4000u);
    for (const ReadProgress& p : log.seen) EXPECT_EQ(p.total, std::optional<std::uint64_t>(4000));
}

// While a silent FIFO is waited for, the host hears that nothing is done
// and that there is no size.
TEST_F(StreamTest, SilentFifoReportsNothingDoneAndNoTotal) {
    Fifo fifo;
    LeavingHost host{3};
    setYieldHook(&LeavingHost::hook, &host);
    struct Watch {
        LeavingHost* host;
        std::vector<ReadProgress> seen;
        static bool keepGoing(void* self, const ReadProgress& p) {
            auto* w = static_cast<Watch*>(self);
            w->seen.push_back(p);
            return LeavingHost::keepGoing(w->host, p);
        }
    } watch{&host, {}};
    const FileCrcResult r = fileCrc32(fifo.path(), &Watch::keepGoing, &watch);
    EXPECT_EQ(r.status, Status::Abandoned);
    ASSERT_EQ(watch.seen.size(), 3u);
    for (const ReadProgress& p : watch.seen) {
        EXPECT_EQ(p.done, 0u);
        EXPECT_FALSE(p.total.has_value());
    }
}

// The person chose a file; before it is read, something puts a FIFO with no
// writer at that path. Measuring the path and then opening it would block
// in open() until a writer came; the reader opens first, without waiting,
// and hears what it opened. The swap races the reader many times; a guard
// plays the missing writer if a read stalls, so a fault fails the test
// instead of hanging it.
TEST_F(StreamTest, FileReplacedByAFifoAfterItWasChosenNeverBlocks) {
    TempPath folder(TempPath::Kind::Folder);
    const std::string chosen = folder.path() + "/chosen";
    const auto content = patternBytes(1000, 13);  // one block
    const std::string contentCrc = hexUpper(bitwiseCrc(content));
    auto writeFile = [&](const std::string& at) {
        std::ofstream(at, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    };
    writeFile(chosen);

    constexpr int kRounds = 1000;
    // One FIFO, linked again and again over the chosen path, alternating
    // with fresh copies of the file; its own name lets the guard reach it
    // whatever lies at the chosen path by then.
    const std::string fifo = folder.path() + "/fifo";
    const std::string next = folder.path() + "/next";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int i = 0; !stop; ++i) {
            if (i % 2 == 0) {
                if (::link(fifo.c_str(), next.c_str()) != 0) break;
            } else {
                writeFile(next);
            }
            ::rename(next.c_str(), chosen.c_str());
        }
    });
    std::atomic<int> finished{0};
    std::atomic<bool> rescued{false};
    std::thread guard([&] {
        int lastSeen = -1;
        for (int quietChecks = 0; finished < kRounds && !stop;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int now = finished;
            quietChecks = now == lastSeen ? quietChecks + 1 : 0;
            lastSeen = now;
            if (quietChecks < 100) continue;  // 10 s without one read ending
            rescued = true;
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (w >= 0) ::close(w);
            quietChecks = 0;
        }
    });

    // The host gives up on a source that has shown no byte by its first
    // yield: a FIFO with no writer is then abandoned at once, a file read.
    struct Impatient {
        static bool keepGoing(void*, const ReadProgress& p) { return p.done > 0; }
    };
    int regular = 0, abandoned = 0;
    for (int round = 0; round < kRounds && !rescued; ++round, ++finished) {
        const FileCrcResult r = fileCrc32(chosen, &Impatient::keepGoing, nullptr);
        if (r.status == Status::Ok && r.text == contentCrc) {
            ++regular;
        } else {
            EXPECT_EQ(r.status, Status::Abandoned) << r.errorDescription;
            ++abandoned;
        }
    }
    stop = true;
    swapper.join();
    guard.join();
    for (const std::string& name : {fifo, next, chosen}) ::unlink(name.c_str());
    EXPECT_FALSE(rescued) << "a read blocked on a FIFO with no writer";
    EXPECT_EQ(regular + abandoned, kRounds);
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
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const FileCrcResult r = fileCrc32(path);
    ::close(s);
    ::unlink(path.c_str());
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, ENXIO);
    EXPECT_EQ(r.errorDescription, "No such device or address");
    EXPECT_TRUE(r.text.empty());
}

// A folder walk takes regular files only: whatever else the path names when
// it is opened (the folder may have changed since it was listed) fails at
// once with kNotRegularFile, is neither waited on nor read, and leaves no
// descriptor open; a regular file reads as ever, and a missing one fails as
// ever.
TEST_F(StreamTest, RegularOnlyRefusesAnythingButARegularFileUnread) {
    TempPath folder(TempPath::Kind::Folder);
    const std::string at = folder.path() + "/";
    const auto content = patternBytes(5000, 7);
    std::ofstream(at + "file", std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    std::ofstream(at + "empty", std::ios::binary);
    ASSERT_EQ(::mkfifo((at + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((at + "fifo-with-writer").c_str(), 0600), 0);
    const int writer = ::open((at + "fifo-with-writer").c_str(), O_RDWR | O_CLOEXEC);  // never writes
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::symlink("/dev/zero", (at + "zero").c_str()), 0);
    ASSERT_EQ(::symlink("file", (at + "link").c_str()), 0);
    ASSERT_EQ(::mkdir((at + "folder").c_str(), 0700), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (at + "socket").c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        Status status;
        std::int32_t number;
        std::string text;
    };
    const std::string crc = hexUpper(bitwiseCrc(content));
    const std::vector<Case> cases = {
        {"file", Status::Ok, 0, crc},
        {"link", Status::Ok, 0, crc},
        {"empty", Status::Ok, 0, "00000000"},
        {"fifo", Status::Failed, kNotRegularFile, ""},
        {"fifo-with-writer", Status::Failed, kNotRegularFile, ""},
        {"zero", Status::Failed, kNotRegularFile, ""},
        {"/dev/null", Status::Failed, kNotRegularFile, ""},
        {"socket", Status::Failed, kNotRegularFile, ""},
        {"folder", Status::Failed, kNotRegularFile, ""},
        {"missing", Status::Failed, ENOENT, ""},
    };
    // Any host question would mean something was waited on or read.
    struct Asked {
        static bool keepGoing(void* context, const ReadProgress&) {
            ++*static_cast<int*>(context);
            return true;
        }
    };
    const int descriptors = openDescriptorCount();
    for (const Case& c : cases) {
        const std::string path = c.name[0] == '/' ? c.name : at + c.name;
        const bool refused = c.number == kNotRegularFile;
        for (const bool withEngine : {true, false}) {
            int asked = 0;
            std::uint64_t sunk = 0;
            const ByteSink sink{
                [](void* n, const std::uint8_t*, std::size_t size) { *static_cast<std::uint64_t*>(n) += size; }, &sunk};
            const FileCrcResult r = withEngine
                                      ? fileCrc32(path, &Asked::keepGoing, &asked, nullptr, FileKinds::RegularOnly)
                                      : fileBytes(path, sink, &Asked::keepGoing, &asked, FileKinds::RegularOnly);
            const std::string label = std::string(c.name) + (withEngine ? " (checksum)" : " (bytes alone)");
            EXPECT_EQ(r.status, c.status) << label << ": " << r.errorDescription;
            EXPECT_EQ(r.errorNumber, c.number) << label;
            if (withEngine) {
                EXPECT_EQ(r.text, c.text) << label;
            }
            if (refused) {
                EXPECT_EQ(r.errorDescription, "not a regular file") << label;
                EXPECT_EQ(asked, 0) << label << ": nothing waited on or read";
                EXPECT_EQ(sunk, 0u) << label;
            }
        }
    }
    EXPECT_EQ(openDescriptorCount(), descriptors) << "every descriptor opened was closed";
    ::close(socket);
    ::close(writer);
    for (const char* name : {"file", "empty", "fifo", "fifo-with-writer", "zero", "link", "socket"})
        ::unlink((at + name).c_str());
    ::rmdir((at + "folder").c_str());
}

}  // namespace
