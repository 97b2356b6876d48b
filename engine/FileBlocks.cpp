#include "engine/FileBlocks.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/HostError.h"
#include "common/YieldHook.h"
#include "engine/CrcKernels.h"
#include "engine/FileReadPlan.h"
#include "engine/testing/EngineTesting.h"

namespace fileblocks {

namespace {

constexpr std::align_val_t kAlign{4096};

// Chosen with bench/delivery_bench (table in bench/README.md): plain reads of
// 512 KiB on the hashing thread. The buffer stays in that core's L2 cache, so
// the kernel copies into cache and the engine hashes from it; a read-ahead
// thread cost more CPU in hand-offs and cross-core traffic than it saved.
// Where a second thread reads for a digest (or hashes it), reads of 1 MiB
// took 4 to 7 % less time than 512 KiB and 8 % less CPU (bench/README.md).
constexpr FileReadPlan kDefaultPlan{512 << 10, false, 1 << 20};
FileReadPlan g_plan = kDefaultPlan;

// What one read of a pipe or device asks for.
constexpr std::size_t kStreamRead = 256 << 10;

// Without the engine, the sink takes the bytes in pieces of this size, and
// the host gets a yield after each.
constexpr std::size_t kSinkPiece = 64 << 10;

// What the readers have read, counted by every reading thread once or twice
// a file. One shared count made the cores pass its cache line to and fro for
// every small file: each thread counts in a share of its own (threads beyond
// kShares share one), each share on its own cache line, and the total is
// their sum.
struct alignas(64) Counts {
    std::atomic<std::uint64_t> sources{0};
    std::atomic<std::uint64_t> bytesRead{0};
};
constexpr unsigned kShares = 16;
Counts g_counts[kShares];
std::atomic<unsigned> g_nextShare{0};
constexpr unsigned kNoShare = ~0u;
// Constant-initialized and trivially destroyed: nothing runs at thread exit.
thread_local unsigned t_share = kNoShare;

Counts& myCounts() {
    if (t_share == kNoShare) t_share = g_nextShare.fetch_add(1, std::memory_order_relaxed) % kShares;
    return g_counts[t_share];
}

template <std::align_val_t Align>
struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, Align); }
};

std::string hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) text[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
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

using Buffer = std::unique_ptr<std::uint8_t[], AlignedDelete<kAlign>>;

Buffer newBuffer(std::size_t size) { return Buffer(static_cast<std::uint8_t*>(::operator new[](size, kAlign))); }

// A ring's memory: fresh memory costs a page fault per 4 KiB on its first
// write, about 1.5 ms per MiB here, and the first pieces are read while the
// hashing waits for them. On Linux it is asked for in huge pages (2 MiB,
// one fault each; also fewer TLB misses while hashing), where the system
// gives them on request; elsewhere, or where it does not, plain pages.
constexpr std::size_t kHugePage = 2 << 20;
using RingMemory = std::unique_ptr<std::uint8_t[], AlignedDelete<std::align_val_t{kHugePage}>>;

RingMemory newRingMemory(std::size_t size) {
    size = (size + kHugePage - 1) / kHugePage * kHugePage;
    RingMemory memory(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kHugePage})));
#ifdef __linux__
    ::madvise(memory.get(), size, MADV_HUGEPAGE);  // only advice: plain pages if refused
#endif
    return memory;
}

// Buffers kept for the next file: a run over many small files reuses a few
// (about one per reading thread) instead of allocating an aligned one per
// file, which an address sanitizer holds back long after it is freed. One
// pool for all threads, not a buffer per thread: a thread_local with a
// destructor corrupted the heap at thread exit in the Windows build.
class BufferPool {
public:
    struct Kept {
        Buffer buffer;
        std::size_t size = 0;
    };

    Kept take(std::size_t size) {
        {
            std::lock_guard lock(mutex_);
            const auto fits = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.size >= size; });
            if (fits != kept_.end()) {
                Kept k = std::move(*fits);
                kept_.erase(fits);
                return k;
            }
            if (!kept_.empty()) kept_.pop_back();  // too small: make room for the larger one
        }
        return {newBuffer(size), size};
    }

    void give(Kept k) {
        std::lock_guard lock(mutex_);
        if (kept_.size() < kMaxKept) kept_.push_back(std::move(k));
    }

    // Never destroyed: a reader still running at exit may give its buffer back.
    static BufferPool& instance() {
        static BufferPool* pool = new BufferPool;
        return *pool;
    }

private:
    static constexpr std::size_t kMaxKept = 32;
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

// The buffer one file is read into, borrowed from the pool for as long as
// the file is read.
class LentBuffer {
public:
    explicit LentBuffer(std::size_t size) : kept_(BufferPool::instance().take(size)) {}
    ~LentBuffer() { BufferPool::instance().give(std::move(kept_)); }
    LentBuffer(const LentBuffer&) = delete;
    LentBuffer& operator=(const LentBuffer&) = delete;

    std::uint8_t* get() const { return kept_.buffer.get(); }

private:
    BufferPool::Kept kept_;
};

// Buffers between a thread that reads and one that hashes: one is filled
// while the other is hashed. Three or four measured no quicker
// (bench/README.md) and hold more memory.
constexpr std::size_t kRingSlots = 2;

// Buffers that one thread fills and another drains, chunk after chunk in
// file order. A side waits only when it must, and wakes the other only when
// that one waits and has enough to do: a waiting filler once half the ring
// is free again (a quick reader is woken once per half ring, not per chunk),
// a waiting drainer once a chunk is there. A wait blocks without a yield to
// the host: the host gets exactly one per block, and the other side is a
// chunk's work away. A drainer that finds the ring empty while the filler
// has not started on the next chunk may fill it itself (takeOrFill): one
// side fills at a time, so chunks still come in file order.
class Ring {
public:
    Ring(std::size_t slots, std::size_t slotSize)
        : slots_(slots),
          stride_((slotSize + 4095) / 4096 * 4096),
          memory_(newRingMemory(slots_ * stride_)),
          chunks_(slots) {}

    // The filler's side. The buffer of the next chunk, once it is free and
    // the drainer is not filling it; null when the ring has stopped. Until
    // filled() or release(), only this side fills.
    std::uint8_t* waitFree() {
        std::unique_lock lock(mutex_);
        // Full: wait until half of it is free, so the drainer wakes this side
        // seldom.
        if (filled_ - drained_ == slots_ || filling_)
            waitFiller(lock, filled_ - drained_ == slots_ ? slots_ / 2 : slots_ - 1);
        if (stopped_) return nullptr;
        filling_ = true;
        return slot(filled_);
    }
    // Hands the chunk just read into that buffer to the drainer.
    void filled(const Chunk& chunk) {
        std::lock_guard lock(mutex_);
        store(chunk);
        if (drainerWaits_) fullChanged_.notify_one();
    }
    // The buffer waitFree gave is not filled after all.
    void release() {
        std::lock_guard lock(mutex_);
        filling_ = false;
        if (drainerWaits_) fullChanged_.notify_one();
    }
    // Until the drainer has taken every chunk; false when the ring stopped
    // first.
    bool waitDrained() {
        std::unique_lock lock(mutex_);
        if (filled_ != drained_) waitFiller(lock, 0);
        return !stopped_;
    }

    // The drainer's side: the next chunk, once it is there; null when the
    // ring has stopped. It stays valid until drained().
    const Chunk* waitFull() {
        std::unique_lock lock(mutex_);
        if (filled_ == drained_) {
            drainerWaits_ = true;
            fullChanged_.wait(lock, [&] { return stopped_ || filled_ != drained_; });
            drainerWaits_ = false;
        }
        if (stopped_) return nullptr;
        return &chunks_[drained_ % slots_];
    }
    // The same, but when the ring is empty and the filler is not filling,
    // the drainer fills the next buffer itself with fill(buffer) -> Chunk
    // rather than wait for the filler to be woken.
    template <class Fill>
    const Chunk* takeOrFill(Fill&& fill) {
        std::unique_lock lock(mutex_);
        while (filled_ == drained_ && !stopped_) {
            if (!filling_) {
                filling_ = true;
                std::uint8_t* into = slot(filled_);
                lock.unlock();
                const Chunk chunk = fill(into);
                lock.lock();
                store(chunk);
                if (fillerWaits_ && filled_ - drained_ <= fillerNeeds_) freeChanged_.notify_one();
                break;
            }
            drainerWaits_ = true;
            fullChanged_.wait(lock);
            drainerWaits_ = false;
        }
        if (stopped_) return nullptr;
        return &chunks_[drained_ % slots_];
    }
    void drained() {
        std::lock_guard lock(mutex_);
        ++drained_;
        if (fillerWaits_ && filled_ - drained_ <= fillerNeeds_ && !filling_) freeChanged_.notify_one();
    }

    // Either side: nothing more is filled or drained, and whoever waits
    // stops waiting.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        freeChanged_.notify_all();
        fullChanged_.notify_all();
    }

private:
    std::uint8_t* slot(std::size_t chunk) const { return memory_.get() + (chunk % slots_) * stride_; }
    // Under the lock, by whichever side filled.
    void store(const Chunk& chunk) {
        chunks_[filled_ % slots_] = chunk;
        ++filled_;
        filling_ = false;
    }
    // The filler waits until at most `inFlight` chunks are undrained and the
    // drainer is not filling.
    void waitFiller(std::unique_lock<std::mutex>& lock, std::size_t inFlight) {
        fillerWaits_ = true;
        fillerNeeds_ = inFlight;
        freeChanged_.wait(lock, [&] { return stopped_ || (filled_ - drained_ <= inFlight && !filling_); });
        fillerWaits_ = false;
    }

    const std::size_t slots_;
    const std::size_t stride_;
    RingMemory memory_;
    std::vector<Chunk> chunks_;
    std::size_t filled_ = 0;
    std::size_t drained_ = 0;
    std::size_t fillerNeeds_ = 0;
    bool stopped_ = false;
    bool filling_ = false;  // a side is filling the buffer after the last filled one
    bool fillerWaits_ = false;
    bool drainerWaits_ = false;
    std::mutex mutex_;
    std::condition_variable freeChanged_;
    std::condition_variable fullChanged_;
};

// Reads the next chunks on a second thread while the caller hashes the one
// before, so copying from the page cache (or waiting for the disk) overlaps
// with hashing; the engine, the sink and every yield stay on the caller's
// thread. When the next chunk is not there and the reading thread has not
// started on it (it is still being woken, or has no processor), the caller
// reads it itself: a read is far shorter than such a wait (bench/README.md).
class ReadAhead {
public:
    ReadAhead(FileSource& source, std::uint64_t length, std::size_t readSize)
        : source_(source), plan_(length, readSize), ring_(kRingSlots, plan_.maxChunk()), thread_([this] { run(); }) {}

    ~ReadAhead() {
        ring_.stop();
        thread_.join();
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk in file order, once it has been read (the reader is
    // far quicker than any hashing, so the wait is short); it stays valid
    // until the following call.
    Chunk next() {
        if (taken_) ring_.drained();
        taken_ = true;
        // Only the destructor stops this ring. The caller asks only while
        // chunks remain and none has failed, so it always has one to read.
        return *ring_.takeOrFill([this](std::uint8_t* into) { return read(into); });
    }

private:
    void run() {
        while (std::uint8_t* into = ring_.waitFree()) {
            if (plan_.done() || ended_) {
                ring_.release();
                return;
            }
            const Chunk chunk = read(into);
            ring_.filled(chunk);
            if (chunk.error != 0) return;
        }
    }

    // The next chunk into `into`, by whichever side fills the ring (one at a
    // time, which the ring's lock orders), so plan_ and ended_ need no lock
    // of their own.
    Chunk read(std::uint8_t* into) {
        Chunk chunk{into, plan_.next(), 0};
        chunk.error = source_.readFully(into, chunk.size);
        if (chunk.error == 0) countBytes(chunk.size);
        ended_ = chunk.error != 0;
        return chunk;
    }

    FileSource& source_;
    ChunkPlan plan_;
    bool ended_ = false;
    Ring ring_;
    bool taken_ = false;
    std::thread thread_;
};

// Reads each chunk when the engine asks for it, into one buffer that stays
// in the cache of the core that hashes it.
class ReadInTurn {
public:
    // into holds the largest chunk of the plan.
    ReadInTurn(FileSource& source, const ChunkPlan& plan, std::uint8_t* into)
        : source_(source), plan_(plan), buffer_(into) {}
    Chunk next() {
        Chunk chunk;
        chunk.data = buffer_;
        chunk.size = plan_.next();
        chunk.error = source_.readFully(buffer_, chunk.size);
        if (chunk.error == 0) countBytes(chunk.size);
        return chunk;
    }

private:
    FileSource& source_;
    ChunkPlan plan_;
    std::uint8_t* buffer_;
};

// A file this small is read into the reading thread's stack: that memory is
// in its core's cache already and needs no lock, where a buffer from the
// shared pool was last written on another core and costs a lock to borrow.
// Small enough for any thread's stack.
constexpr std::size_t kOnStack = 64 << 10;

// Feeds the sink on a thread of its own from the chunks the caller reads,
// so the caller's reading and CRC-32 run beside the digest, which is the
// slow part. The sink is called from that thread only, one chunk at a time
// in file order.
class SinkAlongside {
public:
    SinkAlongside(const ByteSink& sink, std::size_t chunkSize)
        : sink_(sink), ring_(kRingSlots, chunkSize), thread_([this] { run(); }) {}
    ~SinkAlongside() {
        ring_.stop();
        thread_.join();
    }
    SinkAlongside(const SinkAlongside&) = delete;
    SinkAlongside& operator=(const SinkAlongside&) = delete;

    // Where to read the next chunk, once a buffer is free. Throws what the
    // sink threw.
    std::uint8_t* nextBuffer() {
        std::uint8_t* into = ring_.waitFree();
        if (!into) rethrowSinkFailure();
        return into;
    }
    // The chunk just read into that buffer goes to the sink.
    void hand(const std::uint8_t* data, std::size_t size) { ring_.filled(Chunk{data, size, 0}); }
    // Until the sink has had every chunk. Throws what the sink threw.
    void finish() {
        if (!ring_.waitDrained()) rethrowSinkFailure();
    }

private:
    void run() {
        try {
            while (const Chunk* chunk = ring_.waitFull()) {
                sink_.consume(sink_.context, chunk->data, chunk->size);
                ring_.drained();
            }
        } catch (...) {
            // Thrown again on the caller's thread, which reads it only once
            // it has seen the ring stopped (the ring's lock orders this
            // write before that read).
            failure_ = std::current_exception();
            ring_.stop();
        }
    }
    // Only the sink's failure stops the ring before this object ends.
    [[noreturn]] void rethrowSinkFailure() { std::rethrow_exception(failure_); }

    const ByteSink& sink_;
    Ring ring_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Hands the engine the blocks of a chunk: 2048 bytes each while more than
// 2049 bytes of the file remain, then the rest as the last block. False when
// the host abandons the checksum.
bool feedBlocks(BlockFeeder& feeder, const std::uint8_t* pos, std::size_t size, std::uint64_t& left) {
    const std::uint8_t* const end = pos + size;
    while (pos < end) {
        const std::size_t need = left > kLastBlockMax ? kBlock : static_cast<std::size_t>(left);
        const bool goOn = feeder.feed(pos, need);
        pos += need;
        left -= need;
        if (!goOn) return false;
    }
    return true;
}

FileCrcResult chunkFailure(const Chunk& chunk) {
    // The file is shorter than it was when measured: never count missing
    // bytes as data.
    if (chunk.error == FileSource::kEndedEarly)
        return failure(HostErrors::InputPastEndOfFile, "Input past end of file");
    return failure(chunk.error, errorText(chunk.error));
}

// The chunks the reader gives go to the engine, or without the engine to
// the sink alone; with both, to the sink just before the engine.
template <class Reader>
FileCrcResult hashChunks(Reader& reader, std::uint64_t length, BlockFeeder& feeder) {
    std::uint64_t left = length;
    try {
        while (left > 0) {
            const Chunk chunk = reader.next();
            if (chunk.error != 0) return chunkFailure(chunk);
            if (!feeder.crc()) {
                if (!feeder.sinkAlone(chunk.data, chunk.size)) return abandoned();
                left -= chunk.size;
                continue;
            }
            feeder.sink(chunk.data, chunk.size);
            if (!feedBlocks(feeder, chunk.data, chunk.size, left)) return abandoned();
        }
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    return feeder.finished();
}

// The checksum on the caller's thread, the sink beside it on its own: the
// caller reads each chunk, hands it to the sink's thread and feeds it to the
// engine while the sink hashes the chunks before it.
FileCrcResult hashBeside(FileSource& source, std::uint64_t length, std::size_t readSize, BlockFeeder& feeder,
                         const ByteSink& sink) {
    ChunkPlan plan(length, readSize);
    std::uint64_t left = length;
    // Stops and joins the sink's thread whichever way this returns.
    SinkAlongside alongside(sink, plan.maxChunk());
    try {
        while (!plan.done()) {
            std::uint8_t* into = alongside.nextBuffer();
            Chunk chunk{into, plan.next(), 0};
            chunk.error = source.readFully(into, chunk.size);
            if (chunk.error != 0) return chunkFailure(chunk);
            countBytes(chunk.size);
            alongside.hand(into, chunk.size);
            if (!feedBlocks(feeder, into, chunk.size, left)) return abandoned();
        }
        alongside.finish();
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

FileCrcResult nothingRead(const Reading& reading) { return reading.crc ? zeroes() : FileCrcResult{}; }

void countBytes(std::size_t n) { myCounts().bytesRead.fetch_add(n, std::memory_order_relaxed); }

BlockFeeder::BlockFeeder(const Reading& reading, std::optional<std::uint64_t> total)
    : crcWanted_(reading.crc), sink_(reading.sink), keepGoing_(reading.keepGoing), context_(reading.context) {
    progress_.total = total;
}

bool BlockFeeder::feed(const std::uint8_t* p, std::size_t n) {
    // The kernel carries its own tables, so the yield may run anything.
    yieldToHost();
    crc_ = crcUpdate(crc_, p, n);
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
    r.bytes = progress_.done;
    if (!crcWanted_) return r;
    r.text = hex8(crc_);
    return r;
}

namespace {

// The sink is told what kind of source it is about to be fed from.
void tellOpened(const Reading& reading, bool rereadable) {
    if (reading.sink && reading.sink->opened) reading.sink->opened(reading.sink->context, rereadable);
}

}  // namespace

FileCrcResult hashFile(FileSource& source, std::uint64_t length, const Reading& reading) {
    tellOpened(reading, true);
    myCounts().sources.fetch_add(1, std::memory_order_relaxed);
    const FileReadPlan plan = g_plan;
    BlockFeeder feeder(reading, length);
    // Without a second thread's work, or a file a threaded read would take
    // in one piece, the caller reads: a thread would cost more than it
    // could hide.
    const bool threaded = reading.sink || plan.readAhead;
    const std::size_t threadedRead = plan.threadedReadSize ? plan.threadedReadSize : plan.readSize;
    if (!threaded || length <= std::max(plan.readSize, threadedRead) + kLastBlockMax) {
        const ChunkPlan chunks(length, plan.readSize);
        const std::size_t size = std::min<std::uint64_t>(length, chunks.maxChunk());
        if (size <= kOnStack) {
            std::uint8_t onStack[kOnStack];
            ReadInTurn reader(source, chunks, onStack);
            return hashChunks(reader, length, feeder);
        }
        const LentBuffer buffer(size);
        ReadInTurn reader(source, chunks, buffer.get());
        return hashChunks(reader, length, feeder);
    }
    // A digest hashes far slower than the file is read or its CRC-32 is
    // computed: with the CRC-32, the digest runs on its own thread beside
    // the caller's reading and checksum; alone, the next pieces are read on
    // a second thread while the caller hashes. Either way, the second thread
    // has stopped before this returns, so the caller may close the file
    // then, also when the host abandons the checksum.
    if (reading.sink && feeder.crc()) return hashBeside(source, length, threadedRead, feeder, *reading.sink);
    ReadAhead reader(source, length, threadedRead);
    return hashChunks(reader, length, feeder);
}

FileCrcResult hashStream(StreamSource& source, bool waitFirst, std::optional<std::uint64_t> total,
                         const Reading& reading) {
    tellOpened(reading, false);
    myCounts().sources.fetch_add(1, std::memory_order_relaxed);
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
    const auto valid = [](std::size_t size) { return size >= kBlock && size % kBlock == 0; };
    g_plan = valid(plan.readSize) && (plan.threadedReadSize == 0 || valid(plan.threadedReadSize)) ? plan : kDefaultPlan;
}

ReadCounts readCounts() {
    using namespace fileblocks;
    ReadCounts total{};
    for (const Counts& share : g_counts) {
        total.sources += share.sources.load(std::memory_order_relaxed);
        total.bytes += share.bytesRead.load(std::memory_order_relaxed);
    }
    return total;
}
