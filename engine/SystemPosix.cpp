#include "engine/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/FileDescriptor.h"

namespace os {

Opened openForReading(const std::string& path) {
    Opened o;
    o.fd = openToRead(path);
    if (o.fd < 0) o.error = errno;
    return o;
}

Opened openRegularFile(const std::string& path) {
    Opened o;
    o.fd = openToRead(path, O_NONBLOCK);
    if (o.fd < 0) {
        o.error = errno;
        // Nothing is read after this look at the name: a socket, which
        // cannot be opened, is no regular file.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) o = Opened{-1, 0, true};
        return o;
    }
    struct stat st {};
    if (::fstat(o.fd, &st) != 0) {
        o.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        o.notRegular = true;
    } else {
        // A regular file is read with plain blocking reads.
        const int flags = ::fcntl(o.fd, F_GETFL);
        if (flags >= 0 && ::fcntl(o.fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return o;
        o.error = errno;
    }
    ::close(o.fd);
    o.fd = -1;
    return o;
}

long readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -errno;
    }
}

void closeFile(int fd) { ::close(fd); }

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());  // more than CPU_SETSIZE, or no answer
}

namespace {

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

EntryKind kindOfType(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

}  // namespace

Inspected inspect(const std::string& path, bool follow) {
    Inspected r;
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        r.error = errno;
        return r;
    }
    r.kind = kindOfMode(st.st_mode);
    r.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return r;
}

std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Folders held at once: a quarter of the descriptors the process may have,
// so that readers and lists always find one; a deep tree holds one per
// folder on the way down.
std::atomic<long> foldersHeld{0};

long mostFoldersHeld() {
    static const long most = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256L;
        return std::min(256L, static_cast<long>(limit.rlim_cur / 4));
    }();
    return most;
}

}  // namespace

std::shared_ptr<const FolderHandle> FolderHandle::hold(const std::string& path) {
    if (foldersHeld.fetch_add(1) >= mostFoldersHeld()) {
        foldersHeld.fetch_sub(1);
        return nullptr;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        foldersHeld.fetch_sub(1);
        return nullptr;
    }
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd));
}

FolderHandle::~FolderHandle() {
    ::close(fd_);
    foldersHeld.fetch_sub(1);
}

int listFolderInto(const std::string& path, FolderEntrySink sink, void* context) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        sink(context, name, kindOfType(entry->d_type));
    }
    ::closedir(folder);
    return error;
}

namespace {

std::atomic<unsigned> tempSerial{0};

// Gives temp path's name in one step: 0 or the errno. Without replace,
// never over a file that is there.
int takeName(const std::string& temp, const std::string& path, bool replace) {
    if (replace) return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename so: a hard link never replaces a
    // file either.
    if (::link(temp.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

int writeWholeFile(const std::string& path, std::string_view bytes, bool replace) {
    // Beside it, so that the rename stays within one file system; named
    // after this process, so that two writers never share one. Created with
    // the permissions the umask leaves, as any new file.
    const std::string folder = path.substr(0, folderLength(path));
    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0; ++tries) {
        temp = folder + ".velko-" + std::to_string(::getpid()) + "-" + std::to_string(tempSerial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || tries == 100)) return errno;
    }
    int error = writeAllTo(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = takeName(temp, path, replace);
    if (error != 0) ::unlink(temp.c_str());
    return error;
}

std::string errorText(int number) { return std::strerror(number); }

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t folderLength(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace os
