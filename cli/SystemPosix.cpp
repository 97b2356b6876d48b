#include "cli/System.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "signature/BoundedRun.h"

namespace crcsum::sys {

namespace {

// Read by the signal handler, on whichever thread it runs.
std::atomic<bool> lineShown{false};
// An atomic built on a lock could deadlock if the signal arrived while its own thread held that
// lock.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

// Ctrl-C (or a hang-up or termination) during a long file: take the
// progress line away, then end as the signal would have.
extern "C" void eraseLineAndStop(int sig) {
    if (lineShown) {
        // write() may be called from a signal handler, where stdio may not. The size leaves out
        // the terminating zero, so 4 bytes go out.
        static const char erase[] = "\r\033[K";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, erase, sizeof erase - 1);
    }
    // With the handler still installed, the raise would come back here instead of ending the
    // process by the signal.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

std::vector<std::string> start(int argc, char** argv) {
    // With argc 0 the range is empty instead of starting past its own end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

namespace {
int outputError = 0;
}

void writeOut(std::string_view text) {
    while (!text.empty() && outputError == 0) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        // An interrupted write has written nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands for it; carrying on would risk an endless
            // loop.
            outputError = n < 0 ? errno : EIO;
            break;
        }
        // A short write is continued from where it stopped: 4 of 10 bytes written leaves 6 for the
        // next turn.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

int finishOutput() { return outputError; }

void writeErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

int errorWidth() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0) return ws.ws_col;
    return 0;
}

// The width is not needed, since the escape sequence itself erases to the end of the line.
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

}  // namespace crcsum::sys
