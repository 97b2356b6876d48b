#include "engine/FileBlocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>

#include "common/HostError.h"
#include "engine/FileReadPlan.h"
#include "engine/clsCRC32.h"

namespace fileblocks {

namespace {

constexpr std::align_val_t kAlign{4096};

// Chosen with bench/delivery_bench (table in bench/README.md): plain reads of
// 512 KiB on the hashing thread. The buffer stays in that core's L2 cache, so
// the kernel copies into cache and the engine hashes from it; a read-ahead
// thread cost more CPU in hand-offs and cross-core traffic than it saved.
constexpr FileReadPlan kDefaultPlan{512 << 10, false};
FileReadPlan g_plan = kDefaultPlan;

// What one read of a pipe or device asks for.
constexpr std::size_t kStreamRead = 256 << 10;

// Without the engine, the sink takes the bytes in pieces of this size, and
// the host gets a yield after each.
constexpr std::size_t kSinkPiece = 64 << 10;

std::atomic<std::uint64_t> g_sources{0};
std::atomic<std::uint64_t> g_bytesRead{0};

struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, kAlign); }
};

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

// A piece of the file as the reader hands it over: `size` bytes at `data`,
// or the failure that stopped reading.
struct Chunk {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int error = 0;  // an error number, or FileSource::kEndedEarly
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

Buffer newBuffer(std::size_t size) { return Buffer(static_cast<std::uint8_t*>(::operator new[](size, kAlign))); }

// The buffer one file is read into, lent from the thread's spare when that
// is free: a run over many small files reuses one buffer per reading thread
// instead of allocating an aligned one per file (which an address sanitizer
// holds back long after it is freed). A read nested in another on the same
// thread (a host handler run during a yield starts a second checksum) gets
// a buffer of its own.
class LentBuffer {
public:
    explicit LentBuffer(std::size_t size) {
        Spare& spare = threadSpare();
        if (spare.lent) {
            own_ = newBuffer(size);
            data_ = own_.get();
            return;
        }
        if (spare.size < size) {
            spare.buffer.reset();
            spare.buffer = newBuffer(size);
            spare.size = size;
        }
        spare.lent = true;
        data_ = spare.buffer.get();
        lent_ = true;
    }
    ~LentBuffer() {
        if (lent_) threadSpare().lent = false;
    }
    LentBuffer(const LentBuffer&) = delete;
    LentBuffer& operator=(const LentBuffer&) = delete;

    std::uint8_t* get() const { return data_; }

private:
    struct Spare {
        Buffer buffer;
        std::size_t size = 0;
        bool lent = false;
    };
    static Spare& threadSpare() {
        thread_local Spare spare;
        return spare;
    }

    Buffer own_;
    std::uint8_t* data_ = nullptr;
    bool lent_ = false;
};

// Reads the next chunk on a second thread while the engine hashes the one
// before, so copying from the page cache (or waiting for the disk) overlaps
// with hashing. Two buffers take turns; the engine and every yield stay on
// the caller's thread.
class ReadAhead {
public:
    ReadAhead(FileSource& source, std::uint64_t length, std::size_t readSize)
        : source_(source), plan_(length, readSize) {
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
            chunk.error = source_.readFully(buffers_[k % 2].get(), chunk.size);
            if (chunk.error == 0) countBytes(chunk.size);
            {
                std::lock_guard lock(mutex_);
                slot.chunk = chunk;
                slot.ready = true;
            }
            changed_.notify_all();
            if (chunk.error != 0) return;
        }
    }

    FileSource& source_;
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
    ReadInTurn(FileSource& source, std::uint64_t length, std::size_t readSize)
        : source_(source), plan_(length, readSize), buffer_(std::min<std::uint64_t>(length, plan_.maxChunk())) {}
    Chunk next() {
        Chunk chunk;
        chunk.data = buffer_.get();
        chunk.size = plan_.next();
        chunk.error = source_.readFully(buffer_.get(), chunk.size);
        if (chunk.error == 0) countBytes(chunk.size);
        return chunk;
    }

private:
    FileSource& source_;
    ChunkPlan plan_;
    LentBuffer buffer_;
};

// Hands the engine the blocks of every chunk: 2048 bytes each while more
// than 2049 bytes of the file remain, then the rest as the last block.
// Without the engine only the sink gets the bytes.
template <class Reader>
FileCrcResult hashChunks(Reader& reader, std::uint64_t length, const Reading& reading) {
    BlockFeeder feeder(reading, length);
    std::uint64_t left = length;
    try {
        while (left > 0) {
            const Chunk chunk = reader.next();
            // The file is shorter than it was when measured: never count
            // missing bytes as data.
            if (chunk.error == FileSource::kEndedEarly)
                return failure(HostErrors::InputPastEndOfFile, "Input past end of file");
            if (chunk.error != 0) return failure(chunk.error, errorText(chunk.error));
            if (!feeder.crc()) {
                if (!feeder.sinkAlone(chunk.data, chunk.size)) return abandoned();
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
                if (pos + need > sunk) {
                    const std::size_t piece = std::min<std::size_t>(kSinkPiece, static_cast<std::size_t>(end - sunk));
                    feeder.sink(sunk, piece);
                    sunk += piece;
                }
                const bool goOn = feeder.feed(pos, need);
                pos += need;
                left -= need;
                if (!goOn) return abandoned();
            }
        }
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    return feeder.finished();
}

}  // namespace

FileCrcResult failure(std::int32_t number, std::string description) {
    FileCrcResult r;
    r.status = FileCrcResult::Status::Failed;
    r.errorNumber = number;
    r.errorDescription = std::move(description);
    return r;
}

FileCrcResult notRegular() { return failure(kNotRegularFile, "not a regular file"); }

FileCrcResult zeroes() {
    FileCrcResult r;
    r.text = "00000000";
    return r;
}

FileCrcResult nothingRead(const Reading& reading) { return reading.engine ? zeroes() : FileCrcResult{}; }

void countBytes(std::size_t n) { g_bytesRead.fetch_add(n, std::memory_order_relaxed); }

BlockFeeder::BlockFeeder(const Reading& reading, std::optional<std::uint64_t> total)
    : engine_(reading.engine), sink_(reading.sink), keepGoing_(reading.keepGoing), context_(reading.context) {
    progress_.total = total;
}

bool BlockFeeder::feed(const std::uint8_t* p, std::size_t n) {
    crc_ = engine_->CRC32(crc_, std::span<const std::uint8_t>(p, n), static_cast<double>(n - 1));
    progress_.done += n;
    return !keepGoing_ || keepGoing_(context_, progress_);
}

void BlockFeeder::sink(const std::uint8_t* p, std::size_t n) const {
    if (sink_) sink_->consume(sink_->context, p, n);
}

bool BlockFeeder::sinkAlone(const std::uint8_t* p, std::size_t n) {
    for (std::size_t at = 0; at < n; at += kSinkPiece) {
        const std::size_t piece = std::min(kSinkPiece, n - at);
        sink_->consume(sink_->context, p + at, piece);
        progress_.done += piece;
        yieldToHost();
        if (keepGoing_ && !keepGoing_(context_, progress_)) return false;
    }
    return true;
}

bool BlockFeeder::idle() {
    yieldToHost();
    return !keepGoing_ || keepGoing_(context_, progress_);
}

FileCrcResult BlockFeeder::finished() const {
    FileCrcResult r;
    if (!engine_) return r;
    r.text = hex8(static_cast<std::uint32_t>(crc_));
    return r;
}

FileCrcResult hashFile(FileSource& source, std::uint64_t length, const Reading& reading) {
    g_sources.fetch_add(1, std::memory_order_relaxed);
    const FileReadPlan plan = g_plan;
    // A sink hashes far slower than the file is read: reading the next piece
    // meanwhile hides the read behind the hashing.
    const bool ahead = plan.readAhead || reading.sink;
    if (!ahead || length <= plan.readSize + kLastBlockMax) {
        ReadInTurn reader(source, length, plan.readSize);
        return hashChunks(reader, length, reading);
    }
    // The reading thread has stopped before this returns, so the caller may
    // close the file then, also when the host abandons the checksum.
    ReadAhead reader(source, length, plan.readSize);
    return hashChunks(reader, length, reading);
}

FileCrcResult hashStream(StreamSource& source, bool waitFirst, std::optional<std::uint64_t> total,
                         const Reading& reading) {
    g_sources.fetch_add(1, std::memory_order_relaxed);
    BlockFeeder feeder(reading, total);
    const LentBuffer buffer(kStreamRead + kLastBlockMax);
    std::uint8_t* const data = buffer.get();
    std::size_t held = 0;  // bytes at the front of the buffer not fed yet, at most kLastBlockMax
    bool mustWait = waitFirst;
    try {
        for (;;) {
            if (mustWait && !source.waitForData(feeder)) return abandoned();
            const StreamSource::Read got = source.readSome(data + held, kStreamRead);
            if (got.wouldBlock) {
                mustWait = true;
                continue;
            }
            if (got.error != 0) return failure(got.error, errorText(got.error));
            mustWait = false;
            if (got.got == 0) break;
            countBytes(got.got);
            if (!feeder.crc()) {
                if (!feeder.sinkAlone(data + held, got.got)) return abandoned();
                continue;
            }
            // The sink gets each read as it arrives, before the engine.
            feeder.sink(data + held, got.got);
            const std::size_t have = held + got.got;
            std::size_t pos = 0;
            for (; have - pos > kLastBlockMax; pos += kBlock)
                if (!feeder.feed(data + pos, kBlock)) return abandoned();
            held = have - pos;
            std::memmove(data, data + pos, held);
        }
        if (held > 0 && !feeder.feed(data, held)) return abandoned();
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    return feeder.finished();
}

}  // namespace fileblocks

FileReadPlan fileReadPlan() { return fileblocks::g_plan; }

void setFileReadPlan(FileReadPlan plan) {
    using namespace fileblocks;
    g_plan = plan.readSize >= kBlock && plan.readSize % kBlock == 0 ? plan : kDefaultPlan;
}

ReadCounts readCounts() {
    using namespace fileblocks;
    return {g_sources.load(std::memory_order_relaxed), g_bytesRead.load(std::memory_order_relaxed)};
}

// The reader's public functions, the same on every operating system: each
// says who takes the bytes, and the operating system's reader does the rest.

FileCrcResult fileCrc32(const std::string& path, clsCRC32& engine, KeepGoing keepGoing, void* context,
                        const ByteSink* sink, FileKinds kinds) {
    return fileblocks::readPath(path, {&engine, sink, keepGoing, context, kinds});
}

FileCrcResult streamCrc32(int fd, clsCRC32& engine, KeepGoing keepGoing, void* context, const ByteSink* sink) {
    return fileblocks::readOpen(fd, {&engine, sink, keepGoing, context});
}

FileCrcResult fileBytes(const std::string& path, const ByteSink& sink, KeepGoing keepGoing, void* context,
                        FileKinds kinds) {
    return fileblocks::readPath(path, {nullptr, &sink, keepGoing, context, kinds});
}

FileCrcResult streamBytes(int fd, const ByteSink& sink, KeepGoing keepGoing, void* context) {
    return fileblocks::readOpen(fd, {nullptr, &sink, keepGoing, context});
}
