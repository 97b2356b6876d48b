#include "cli/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "common/FileDescriptor.h"
#include "signature/BoundedRun.h"

namespace crcsum::sys {

namespace {

// Read by the signal handler, on whichever thread it runs.
std::atomic<bool> lineShown{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

// Ctrl-C (or a hang-up or termination) during a long file: take the
// progress line away, then end as the signal would have.
extern "C" void eraseLineAndStop(int sig) {
    if (lineShown) {
        static const char erase[] = "\r\033[K";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, erase, sizeof erase - 1);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

std::vector<std::string> start(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

namespace {
int outputError = 0;
}

void writeOut(std::string_view text) {
    while (!text.empty() && outputError == 0) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            outputError = n < 0 ? errno : EIO;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

int finishOutput() { return outputError; }

void writeErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());  // more than CPU_SETSIZE, or no answer
}

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

int errorWidth() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0) return ws.ws_col;
    return 0;
}

void eraseLineOnInterrupt(int) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (std::signal(sig, eraseLineAndStop) == SIG_IGN) std::signal(sig, SIG_IGN);  // keep nohup's choice
}

void setLineShown(bool shown) { lineShown.store(shown); }

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> heldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes it");

// During a signature check: stop its verifier, remember the signal.
extern "C" void holdInterruption(int sig) {
    int none = 0;
    heldSignal.compare_exchange_strong(none, sig);
    signature::stopAllRuns();
}

// The handlers in place before, restored when the hold ends.
struct sigaction before[std::size(kInterruptions)];

}  // namespace

HeldInterruptions::HeldInterruptions() {
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        struct sigaction hold {};
        hold.sa_handler = holdInterruption;
        sigemptyset(&hold.sa_mask);
        ::sigaction(kInterruptions[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN) ::sigaction(kInterruptions[i], &hold, nullptr);
    }
}

HeldInterruptions::~HeldInterruptions() {
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) ::sigaction(kInterruptions[i], &before[i], nullptr);
    // What would have happened at once happens now: the progress line's
    // handler takes it away, or the default action ends the program.
    if (const int sig = heldSignal.load()) ::raise(sig);
}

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

bool inputWaiting(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
}

std::int64_t rereadPoint(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

bool seekTo(int fd, std::int64_t offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset; }

void closeFile(int fd) { ::close(fd); }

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

std::string errorText(int number) { return std::strerror(number); }

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t folderLength(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace crcsum::sys
