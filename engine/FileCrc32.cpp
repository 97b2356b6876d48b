#include "FileCrc32.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>

#include "FileReadPlan.h"
#include "HostError.h"
#include "clsCRC32.h"

namespace {

constexpr std::size_t kBlock = 2048;          // the engine is fed 2048-byte blocks...
constexpr std::size_t kLastBlockMax = 2049;   // ...and one last block of 2..2049 bytes
constexpr std::align_val_t kAlign{4096};

// Chosen with bench/delivery_bench (table in bench/README.md): plain reads of
// 512 KiB on the hashing thread. The buffer stays in that core's L2 cache, so
// the kernel copies into cache and the engine hashes from it; a read-ahead
// thread cost more CPU in hand-offs and cross-core traffic than it saved.
constexpr FileReadPlan kDefaultPlan{512 << 10, false};
FileReadPlan g_plan = kDefaultPlan;

// What one read() of a pipe or device asks for.
constexpr std::size_t kStreamRead = 256 << 10;

// Without the engine, the sink takes the bytes in pieces of this size, and
// the host gets a yield after each.
constexpr std::size_t kSinkPiece = 64 << 10;

std::atomic<std::uint64_t> g_sources{0};
std::atomic<std::uint64_t> g_bytesRead{0};

void countRead(ssize_t got) {
    if (got > 0) g_bytesRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
}

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, kAlign); }
};

FileCrcResult failure(std::int32_t number, std::string description) {
    FileCrcResult r;
    r.status = FileCrcResult::Status::Failed;
    r.errorNumber = number;
    r.errorDescription = std::move(description);
    return r;
}

FileCrcResult errnoFailure(int err) { return failure(err, std::strerror(err)); }

std::string hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

FileCrcResult abandoned() {
    FileCrcResult r;
    r.status = FileCrcResult::Status::Abandoned;
    return r;
}

// Feeds the engine one block per call, the running checksum carried along,
// and asks the host after each block whether to go on.
class BlockFeeder {
public:
    BlockFeeder(clsCRC32& engine, KeepGoing keepGoing, void* context)
        : engine_(engine), keepGoing_(keepGoing), context_(context) {}
    // False when the host abandons the checksum.
    bool feed(const std::uint8_t* p, std::size_t n) {
        crc_ = engine_.CRC32(crc_, std::span<const std::uint8_t>(p, n), static_cast<double>(n - 1));
        return !keepGoing_ || keepGoing_(context_);
    }
    FileCrcResult finished() const {
        FileCrcResult r;
        r.text = hex8(static_cast<std::uint32_t>(crc_));
        return r;
    }

private:
    clsCRC32& engine_;
    KeepGoing keepGoing_;
    void* context_;
    std::int32_t crc_ = 0;
};

// A piece of the file as the reader hands it over: `size` bytes at `data`,
// or the failure that stopped reading.
struct Chunk {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int error = 0;          // errno, or -1 for a file that ended early
};

// Reads the whole file, readSize bytes at a time, in the order the engine
// needs them. Every chunk but the last is a whole number of 2048-byte blocks;
// the last one runs to the length, so the final block is never split.
class ChunkPlan {
public:
    ChunkPlan(std::uint64_t length, std::size_t readSize) : left_(length), readSize_(readSize) {}
    bool done() const { return left_ == 0; }
    std::size_t next() {
        const std::size_t n = left_ <= maxChunk() ? static_cast<std::size_t>(left_) : readSize_;
        left_ -= n;
        return n;
    }
    std::size_t maxChunk() const { return readSize_ + kLastBlockMax; }

private:
    std::uint64_t left_;
    std::size_t readSize_;
};

using Buffer = std::unique_ptr<std::uint8_t[], AlignedDelete>;

Buffer newBuffer(std::size_t size) {
    return Buffer(static_cast<std::uint8_t*>(::operator new[](size, kAlign)));
}

// Fills exactly n bytes, or says why not.
int readFully(int fd, std::uint8_t* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, into, n);
        countRead(got);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return -1;
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return 0;
}

// Reads the next chunk on a second thread while the engine hashes the one
// before, so copying from the page cache (or waiting for the disk) overlaps
// with hashing. Two buffers take turns; the engine and every yield stay on
// the caller's thread.
class ReadAhead {
public:
    ReadAhead(int fd, std::uint64_t length, std::size_t readSize) : fd_(fd), plan_(length, readSize) {
        buffers_[0] = newBuffer(plan_.maxChunk());
        buffers_[1] = newBuffer(plan_.maxChunk());
        thread_ = std::thread([this] { run(); });
    }

    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk in file order; waits until it has been read. The chunk
    // stays valid until the following call.
    Chunk next() {
        std::unique_lock lock(mutex_);
        if (taken_ > 0) {
            // The consumer is done with the previous chunk: its buffer is free.
            slots_[(taken_ - 1) % 2].ready = false;
            changed_.notify_all();
        }
        Slot& slot = slots_[taken_ % 2];
        changed_.wait(lock, [&] { return slot.ready; });
        ++taken_;
        return slot.chunk;
    }

private:
    struct Slot {
        Chunk chunk;
        bool ready = false;
    };

    void run() {
        for (std::size_t k = 0; !plan_.done(); ++k) {
            Slot& slot = slots_[k % 2];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !slot.ready; });
                if (stop_) return;
            }
            Chunk chunk;
            chunk.data = buffers_[k % 2].get();
            chunk.size = plan_.next();
            chunk.error = readFully(fd_, buffers_[k % 2].get(), chunk.size);
            {
                std::lock_guard lock(mutex_);
                slot.chunk = chunk;
                slot.ready = true;
            }
            changed_.notify_all();
            if (chunk.error != 0) return;
        }
    }

    int fd_;
    ChunkPlan plan_;
    Buffer buffers_[2];
    Slot slots_[2];
    std::size_t taken_ = 0;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// Reads each chunk when the engine asks for it, into one buffer that stays
// in the cache of the core that hashes it.
class ReadInTurn {
public:
    ReadInTurn(int fd, std::uint64_t length, std::size_t readSize)
        : fd_(fd), plan_(length, readSize), buffer_(newBuffer(std::min<std::uint64_t>(length, plan_.maxChunk()))) {}
    Chunk next() {
        Chunk chunk;
        chunk.data = buffer_.get();
        chunk.size = plan_.next();
        chunk.error = readFully(fd_, buffer_.get(), chunk.size);
        return chunk;
    }

private:
    int fd_;
    ChunkPlan plan_;
    Buffer buffer_;
};

// Hands a sink without an engine a chunk in pieces, with a yield after each.
bool feedSinkAlone(const ByteSink* sink, const std::uint8_t* data, std::size_t size, KeepGoing keepGoing,
                   void* context) {
    for (std::size_t at = 0; at < size; at += kSinkPiece) {
        sink->consume(sink->context, data + at, std::min(kSinkPiece, size - at));
        yieldToHost();
        if (keepGoing && !keepGoing(context)) return false;
    }
    return true;
}

// Hands the engine the blocks of every chunk: 2048 bytes each while more
// than 2049 bytes of the file remain, then the rest as the last block. With
// no feeder only the sink gets the bytes.
template <class Reader>
FileCrcResult hashChunks(Reader& reader, std::uint64_t length, BlockFeeder* feeder, const ByteSink* sink,
                         KeepGoing keepGoing, void* context) {
    std::uint64_t left = length;
    try {
        while (left > 0) {
            const Chunk chunk = reader.next();
            // The file is shorter than it was when measured: never count
            // missing bytes as data.
            if (chunk.error == -1) return failure(HostErrors::InputPastEndOfFile, "Input past end of file");
            if (chunk.error != 0) return errnoFailure(chunk.error);
            if (!feeder) {
                if (!feedSinkAlone(sink, chunk.data, chunk.size, keepGoing, context)) return abandoned();
                left -= chunk.size;
                continue;
            }
            const std::uint8_t* pos = chunk.data;
            const std::uint8_t* const end = chunk.data + chunk.size;
            const std::uint8_t* sunk = pos;  // the sink has had the bytes before this
            while (pos < end) {
                const std::size_t need = left > kLastBlockMax ? kBlock : static_cast<std::size_t>(left);
                // The sink takes a piece just before the engine hashes its
                // blocks, so the engine finds them in the nearest cache.
                if (sink && pos + need > sunk) {
                    const std::size_t piece = std::min<std::size_t>(kSinkPiece, static_cast<std::size_t>(end - sunk));
                    sink->consume(sink->context, sunk, piece);
                    sunk += piece;
                }
                const bool goOn = feeder->feed(pos, need);
                pos += need;
                left -= need;
                if (!goOn) return abandoned();
            }
        }
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    return feeder ? feeder->finished() : FileCrcResult{};
}

// How long one wait for a silent source lasts before the host gets a yield
// and may abandon the checksum. Short, because a host may pump its event
// loop only every few yields.
constexpr int kWaitSliceMs = 2;

enum class Wait { Ready, Abandoned };

// Waits until fd has data or has reached its end, yielding to the host and
// asking keepGoing between short waits.
Wait waitForData(int fd, KeepGoing keepGoing, void* context) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, kWaitSliceMs);
        if (n > 0 || (n < 0 && errno != EINTR)) return Wait::Ready;  // a poll failure shows in the read
        if (n == 0) {
            yieldToHost();
            if (keepGoing && !keepGoing(context)) return Wait::Abandoned;
        }
    }
}

// Reads a source whose length says nothing (pipe, FIFO, device, /proc) to
// its end. The engine sees the same blocks as for a regular file of the
// length that turns out: 2048 bytes while more than 2049 are known to
// remain, the final block (up to 2049 bytes) held back until the end shows.
// The descriptor is non-blocking, so a silent source never freezes the host.
// The sink gets each read as it arrives; with no feeder only the sink does.
FileCrcResult hashStream(int fd, bool isFifo, BlockFeeder* feeder, const ByteSink* sink, KeepGoing keepGoing,
                         void* context) {
    g_sources.fetch_add(1, std::memory_order_relaxed);
    const Buffer buffer = newBuffer(kStreamRead + kLastBlockMax);
    std::uint8_t* const data = buffer.get();
    std::size_t held = 0;  // bytes at the front of the buffer not fed yet, at most kLastBlockMax
    // A FIFO with no writer yet reads as ended: wait for its first data or hang-up.
    bool mustWait = isFifo;
    try {
        for (;;) {
            if (mustWait && waitForData(fd, keepGoing, context) == Wait::Abandoned) return abandoned();
            const ssize_t got = ::read(fd, data + held, kStreamRead);
            countRead(got);
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    mustWait = true;
                    continue;
                }
                return errnoFailure(errno);
            }
            mustWait = false;
            if (got == 0) break;
            if (!feeder) {
                if (!feedSinkAlone(sink, data + held, static_cast<std::size_t>(got), keepGoing, context))
                    return abandoned();
                continue;
            }
            if (sink) sink->consume(sink->context, data + held, static_cast<std::size_t>(got));
            const std::size_t have = held + static_cast<std::size_t>(got);
            std::size_t pos = 0;
            for (; have - pos > kLastBlockMax; pos += kBlock)
                if (!feeder->feed(data + pos, kBlock)) return abandoned();
            held = have - pos;
            std::memmove(data, data + pos, held);
        }
        if (held > 0 && !feeder->feed(data, held)) return abandoned();
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    return feeder ? feeder->finished() : FileCrcResult{};
}

int openForReading(const std::string& path, int extraFlags) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | extraFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads the file at path for the feeder (the CRC-32), the sink, or both.
FileCrcResult readFile(const std::string& path, BlockFeeder* feeder, const ByteSink* sink, KeepGoing keepGoing,
                       void* context) {
    // The length is taken once, up front; the block pattern follows from it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errnoFailure(errno);
    if (S_ISDIR(st.st_mode)) return errnoFailure(EISDIR);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    const bool regular = S_ISREG(st.st_mode);

    if (!regular || length == 0) {
        // Pipes, devices and pseudo-files report no useful length: read them
        // to their end. A regular file of length 0 that cannot be opened is
        // simply empty, as it always was; any other source that cannot be
        // opened is a failure, never a checksum made up from its size.
        FdCloser source;
        source.fd = openForReading(path, O_NONBLOCK);
        if (source.fd < 0) {
            if (regular) {
                FileCrcResult empty;
                if (feeder) empty.text = "00000000";
                return empty;
            }
            return errnoFailure(errno);
        }
        return hashStream(source.fd, S_ISFIFO(st.st_mode), feeder, sink, keepGoing, context);
    }

    FdCloser file;
    file.fd = openForReading(path, 0);
    if (file.fd < 0) return errnoFailure(errno);
    g_sources.fetch_add(1, std::memory_order_relaxed);
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const FileReadPlan plan = g_plan;
    // A sink hashes far slower than the file is read: reading the next piece
    // meanwhile hides the read behind the hashing.
    const bool ahead = plan.readAhead || sink;
    if (!ahead || length <= plan.readSize + kLastBlockMax) {
        ReadInTurn reader(file.fd, length, plan.readSize);
        return hashChunks(reader, length, feeder, sink, keepGoing, context);
    }
    // Declared after the file, so the reading thread has stopped before the
    // file is closed, also when the caller abandons the checksum.
    ReadAhead reader(file.fd, length, plan.readSize);
    return hashChunks(reader, length, feeder, sink, keepGoing, context);
}

}  // namespace

FileCrcResult fileCrc32(const std::string& path, clsCRC32& engine, KeepGoing keepGoing, void* context,
                        const ByteSink* sink) {
    BlockFeeder feeder(engine, keepGoing, context);
    return readFile(path, &feeder, sink, keepGoing, context);
}

FileCrcResult streamCrc32(int fd, clsCRC32& engine, KeepGoing keepGoing, void* context, const ByteSink* sink) {
    // Already open, so a FIFO here has (or had) its writer: no first wait.
    BlockFeeder feeder(engine, keepGoing, context);
    return hashStream(fd, false, &feeder, sink, keepGoing, context);
}

FileCrcResult fileBytes(const std::string& path, const ByteSink& sink, KeepGoing keepGoing, void* context) {
    return readFile(path, nullptr, &sink, keepGoing, context);
}

FileCrcResult streamBytes(int fd, const ByteSink& sink, KeepGoing keepGoing, void* context) {
    return hashStream(fd, false, nullptr, &sink, keepGoing, context);
}

FileReadPlan fileReadPlan() { return g_plan; }

void setFileReadPlan(FileReadPlan plan) {
    g_plan = plan.readSize >= kBlock && plan.readSize % kBlock == 0 ? plan : kDefaultPlan;
}

ReadCounts readCounts() {
    return {g_sources.load(std::memory_order_relaxed), g_bytesRead.load(std::memory_order_relaxed)};
}
