#include "FileCrc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "HostError.h"
#include "clsCRC32.h"

namespace {

constexpr std::size_t kBlock = 2048;          // the engine is fed 2048-byte blocks...
constexpr std::size_t kLastBlockMax = 2049;   // ...and one last block of 2..2049 bytes
constexpr std::size_t kReadSize = 1 << 20;    // what one read() asks for
constexpr std::size_t kHead = 4096;           // room for a carried-over tail, keeps reads page aligned
constexpr std::align_val_t kAlign{4096};

static_assert(kHead >= kLastBlockMax);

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

}  // namespace

FileCrcResult fileCrc32(const std::string& path, clsCRC32& engine, KeepGoing keepGoing, void* context) {
    // The length is taken once, up front; the block pattern follows from it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errnoFailure(errno);
    if (S_ISDIR(st.st_mode)) return errnoFailure(EISDIR);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);

    FileCrcResult result;
    if (length == 0) {
        result.text = "00000000";
        return result;
    }

    FdCloser file;
    do {
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) return errnoFailure(errno);
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // One buffer per call. Reads always land at kHead; a block that straddles
    // two reads has its first part moved just in front of kHead.
    std::unique_ptr<std::uint8_t[], AlignedDelete> buffer(
        static_cast<std::uint8_t*>(::operator new[](kHead + kReadSize, kAlign)));
    std::uint8_t* const readAt = buffer.get() + kHead;

    std::uint64_t left = length;        // bytes still to hand to the engine
    std::uint64_t unread = length;      // bytes still to read; never more than length
    const std::uint8_t* pos = readAt;   // next byte for the engine
    std::size_t avail = 0;              // bytes buffered from pos on
    std::int32_t crc = 0;

    try {
        while (left > 0) {
            const std::size_t need = left > kLastBlockMax ? kBlock : static_cast<std::size_t>(left);
            while (avail < need) {
                std::uint8_t* carried = readAt - avail;
                std::memmove(carried, pos, avail);
                pos = carried;
                const std::size_t want = unread < kReadSize ? static_cast<std::size_t>(unread) : kReadSize;
                const ssize_t got = ::read(file.fd, readAt, want);
                if (got < 0) {
                    if (errno == EINTR) continue;
                    return errnoFailure(errno);
                }
                // The file is shorter than it was when measured: never
                // count missing bytes as data.
                if (got == 0) return failure(HostErrors::InputPastEndOfFile, "Input past end of file");
                avail += static_cast<std::size_t>(got);
                unread -= static_cast<std::uint64_t>(got);
            }
            crc = engine.CRC32(crc, std::span<const std::uint8_t>(pos, need), static_cast<double>(need - 1));
            pos += need;
            avail -= need;
            left -= need;
            if (keepGoing && !keepGoing(context)) {
                result.status = FileCrcResult::Status::Abandoned;
                return result;
            }
        }
    } catch (const HostError& e) {
        return failure(e.Number, e.Description);
    }

    result.text = hex8(static_cast<std::uint32_t>(crc));
    return result;
}
