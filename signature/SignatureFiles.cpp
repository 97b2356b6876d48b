/*
 * Reads a whole file into memory under a size limit, creates files that must not exist yet, and
 * looks for a signature next to a given file. Failures of the system calls come back as errno
 * values, with 0 for success. The functions share no state: those that open a descriptor close it
 * themselves, while writeAll works on one its caller owns.
 */
#include "signature/SignatureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "common/FileDescriptor.h"
#include "common/FileInFolder.h"

namespace signature {

namespace {

// The folder a path names its file in, as it is written ("." for a bare name).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the general case below would give an empty string, not the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

SmallFile readSmallFile(const std::string& path, std::uint64_t limit) {
    SmallFile file;
    // Not blocking on open: a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        file.notRegular = true;
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        file.size = static_cast<std::uint64_t>(st.st_size);
        file.tooLarge = true;
    } else {
        file.size = static_cast<std::uint64_t>(st.st_size);
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file.error = errno;
                break;
            }
            if (n == 0) break;
            // The file can grow after fstat, so the limit is checked again before each append;
            // bytes never holds more than limit.
            if (file.bytes.size() + static_cast<std::size_t>(n) > limit) {
                file.tooLarge = true;
                file.bytes.clear();
                break;
            }
            file.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // A read that fails midway leaves the earlier chunks behind; they are dropped so that no
    // caller takes a part for the whole.
    if (!file.ok()) file.bytes.clear();
    return file;
}

int writeAll(int fd, std::string_view bytes) { return writeAllTo(fd, bytes); }

int writeNewFile(const std::string& path, std::string_view bytes) {
    // O_EXCL makes an existing path fail with EEXIST instead of overwriting it; mode 0600 gives no
    // access to group or others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = writeAll(fd, bytes);
    // close can report a write error of its own; an earlier error is kept over it. The file stays
    // on disk either way.
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

std::optional<std::string> signatureBeside(const std::string& path, Signed what) {
    static constexpr std::array<const char*, 4> kListEndings = {".sign", ".gpg", ".sig", ".asc"};
    static constexpr std::array<const char*, 2> kFileEndings = {".sig", ".asc"};
    const std::string folder = folderOf(path);
    auto first = [&](const auto& endings) -> std::optional<std::string> {
        // Order decides: with both "x.sig" and "x.asc" accepted, "x.sig" is returned.
        for (const char* ending : endings) {
            const std::string candidate = path + ending;
            if (isFileInFolder(candidate, folder)) return candidate;
        }
        return std::nullopt;
    };
    return what == Signed::List ? first(kListEndings) : first(kFileEndings);
}

}  // namespace signature
