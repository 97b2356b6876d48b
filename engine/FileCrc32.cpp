#include "FileCrc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>

#include "HostError.h"
#include "clsCRC32.h"

namespace {

constexpr std::size_t kBlock = 2048;          // the engine is fed 2048-byte blocks...
constexpr std::size_t kLastBlockMax = 2049;   // ...and one last block of 2..2049 bytes
constexpr std::size_t kReadSize = 1 << 20;    // what one read() asks for
constexpr std::align_val_t kAlign{4096};

static_assert(kReadSize % kBlock == 0, "every chunk but the last holds whole blocks");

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

// A piece of the file as the reader hands it over: `size` bytes at `data`,
// or the failure that stopped reading.
struct Chunk {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int error = 0;          // errno, or -1 for a file that ended early
};

// Reads the whole file, kReadSize bytes at a time, in the order the engine
// needs them. Every chunk but the last is a whole number of 2048-byte blocks;
// the last one runs to the length, so the final block is never split.
class ChunkPlan {
public:
    explicit ChunkPlan(std::uint64_t length) : left_(length) {}
    bool done() const { return left_ == 0; }
    std::size_t next() {
        const std::size_t n = left_ <= kReadSize + kLastBlockMax ? static_cast<std::size_t>(left_) : kReadSize;
        left_ -= n;
        return n;
    }
    static constexpr std::size_t kMaxChunk = kReadSize + kLastBlockMax;

private:
    std::uint64_t left_;
};

using Buffer = std::unique_ptr<std::uint8_t[], AlignedDelete>;

Buffer newBuffer() {
    return Buffer(static_cast<std::uint8_t*>(::operator new[](ChunkPlan::kMaxChunk, kAlign)));
}

// Fills exactly n bytes, or says why not.
int readFully(int fd, std::uint8_t* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, into, n);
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
    ReadAhead(int fd, std::uint64_t length) : fd_(fd), plan_(length) {
        buffers_[0] = newBuffer();
        buffers_[1] = newBuffer();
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

// Files this small are read in one go: a second thread would cost more than
// it saves.
class ReadInOne {
public:
    ReadInOne(int fd, std::uint64_t length) : buffer_(newBuffer()) {
        chunk_.data = buffer_.get();
        chunk_.size = static_cast<std::size_t>(length);
        chunk_.error = readFully(fd, buffer_.get(), chunk_.size);
    }
    Chunk next() const { return chunk_; }

private:
    Buffer buffer_;
    Chunk chunk_;
};

// Hands the engine the blocks of every chunk: 2048 bytes each while more
// than 2049 bytes of the file remain, then the rest as the last block.
template <class Reader>
FileCrcResult hashChunks(Reader& reader, std::uint64_t length, clsCRC32& engine, KeepGoing keepGoing,
                         void* context) {
    FileCrcResult result;
    std::uint64_t left = length;
    std::int32_t crc = 0;
    try {
        while (left > 0) {
            const Chunk chunk = reader.next();
            // The file is shorter than it was when measured: never count
            // missing bytes as data.
            if (chunk.error == -1) return failure(HostErrors::InputPastEndOfFile, "Input past end of file");
            if (chunk.error != 0) return errnoFailure(chunk.error);
            const std::uint8_t* pos = chunk.data;
            const std::uint8_t* const end = chunk.data + chunk.size;
            while (pos < end) {
                const std::size_t need = left > kLastBlockMax ? kBlock : static_cast<std::size_t>(left);
                crc = engine.CRC32(crc, std::span<const std::uint8_t>(pos, need), static_cast<double>(need - 1));
                pos += need;
                left -= need;
                if (keepGoing && !keepGoing(context)) {
                    result.status = FileCrcResult::Status::Abandoned;
                    return result;
                }
            }
        }
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }
    result.text = hex8(static_cast<std::uint32_t>(crc));
    return result;
}

}  // namespace

FileCrcResult fileCrc32(const std::string& path, clsCRC32& engine, KeepGoing keepGoing, void* context) {
    // The length is taken once, up front; the block pattern follows from it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errnoFailure(errno);
    if (S_ISDIR(st.st_mode)) return errnoFailure(EISDIR);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);

    if (length == 0) {
        FileCrcResult result;
        result.text = "00000000";
        return result;
    }

    FdCloser file;
    do {
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) return errnoFailure(errno);
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    if (length <= ChunkPlan::kMaxChunk) {
        ReadInOne reader(file.fd, length);
        return hashChunks(reader, length, engine, keepGoing, context);
    }
    // Declared after the file, so the reading thread has stopped before the
    // file is closed, also when the caller abandons the checksum.
    ReadAhead reader(file.fd, length);
    return hashChunks(reader, length, engine, keepGoing, context);
}
