#include "engine/FileReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/FileDescriptor.h"
#include "engine/FileBlocks.h"
#include "engine/FileReadPlan.h"

using namespace fileblocks;

std::string fileblocks::errorText(int number) { return std::strerror(number); }

namespace {

FileCrcResult errnoFailure(int err) { return failure(err, std::strerror(err)); }

// A regular file read with read(). It was opened non-blocking (in case it
// had become a FIFO), which regular files ignore; one that does not (a
// file system of its own kind) is made blocking at its first refusal,
// instead of spending two system calls on every small file.
class FdFile final : public FileSource {
public:
    explicit FdFile(int fd) : fd_(fd) {}
    int readFully(std::uint8_t* into, std::size_t n) override {
        while (n > 0) {
            const ssize_t got = ::read(fd_, into, n);
            if (got < 0) {
                const int err = errno;
                if (err == EINTR) continue;
                if ((err == EAGAIN || err == EWOULDBLOCK) && madeBlocking()) continue;
                return err;
            }
            if (got == 0) return kEndedEarly;
            into += got;
            n -= static_cast<std::size_t>(got);
        }
        return 0;
    }

private:
    bool madeBlocking() {
        const int flags = ::fcntl(fd_, F_GETFL);
        return flags >= 0 && (flags & O_NONBLOCK) && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }

    int fd_;
};

// A pipe, FIFO, device or pseudo-file; when opened non-blocking, a silent
// source never freezes the host.
class FdStream final : public StreamSource {
public:
    explicit FdStream(int fd) : fd_(fd) {}
    Read readSome(std::uint8_t* into, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(fd_, into, n);
            if (got >= 0) return {static_cast<std::size_t>(got), 0, false};
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, 0, true};
            return {0, errno, false};
        }
    }
    // Waits until fd has data or has reached its end, yielding to the host
    // and asking it between short waits.
    bool waitForData(BlockFeeder& feeder) override {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int n = ::poll(&p, 1, kWaitSliceMs);
            if (n > 0 || (n < 0 && errno != EINTR)) return true;  // a poll failure shows in the read
            if (n == 0 && !feeder.idle()) return false;
        }
    }

private:
    int fd_;
};

}  // namespace

FileCrcResult fileblocks::readPath(const std::string& path, const Reading& reading) {
    // Opened first and without waiting: a path that has become a FIFO since
    // it was chosen must not block here until a writer comes. What the
    // descriptor then reports decides how it is read, so nothing can change
    // between measuring and opening.
    FdCloser file;
    const int folder = reading.folder >= 0 ? reading.folder : AT_FDCWD;
    file.fd = openToRead(path, O_NONBLOCK, folder);
    if (file.fd < 0) {
        const int err = errno;
        // A regular file of length 0 that cannot be opened is simply empty,
        // as it always was; anything else that cannot be opened is a
        // failure, never a checksum made up from its size. Nothing is read
        // after this look at the name, so it cannot pass off one thing as
        // another: a socket (which cannot be opened) is no regular file.
        struct stat st {};
        if (::fstatat(folder, path.c_str(), &st, 0) == 0) {
            if (S_ISREG(st.st_mode) && st.st_size == 0) return nothingRead(reading);
            if (!S_ISREG(st.st_mode) && reading.kinds == FileKinds::RegularOnly) return notRegular();
        }
        return errnoFailure(err);
    }
    // The length is taken once, here; the block pattern follows from it.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return errnoFailure(errno);
    if (!S_ISREG(st.st_mode) && reading.kinds == FileKinds::RegularOnly) return notRegular();
    if (S_ISDIR(st.st_mode)) return errnoFailure(EISDIR);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);

    if (!S_ISREG(st.st_mode) || length == 0) {
        // Pipes, devices and pseudo-files report no useful length: read them
        // to their end, without blocking. A FIFO with no writer yet reads as
        // ended: wait for its first data or hang-up.
        FdStream stream(file.fd);
        return hashStream(stream, S_ISFIFO(st.st_mode), std::nullopt, reading);
    }

    // A file of more than one read asks the kernel for a larger read-ahead
    // from a disk; one read needs none (a folder of small files would pay a
    // system call per file for nothing).
    if (length > fileReadPlan().readSize + kLastBlockMax) ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    FdFile source(file.fd);
    return hashFile(source, length, reading);
}

FileCrcResult fileblocks::readOpen(int fd, const Reading& reading) {
    // A regular file (a redirected standard input) is read from where it
    // stands, so what remains from there is its total.
    std::optional<std::uint64_t> total;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at <= st.st_size) total = static_cast<std::uint64_t>(st.st_size - at);
    }
    // Already open, so a FIFO here has (or had) its writer: no first wait.
    FdStream stream(fd);
    return hashStream(stream, false, total, reading);
}
