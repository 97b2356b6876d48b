#include "cli/System.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace crcsum::sys {

namespace {

volatile std::sig_atomic_t lineShown = 0;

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

void writeOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void writeErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int errorWidth() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0) return ws.ws_col;
    return 0;
}

void eraseLineOnInterrupt(int) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (std::signal(sig, eraseLineAndStop) == SIG_IGN) std::signal(sig, SIG_IGN);  // keep nohup's choice
}

void setLineShown(bool shown) { lineShown = shown; }

Opened openForReading(const std::string& path) {
    Opened o;
    do {
        o.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (o.fd < 0 && errno == EINTR);
    if (o.fd < 0) o.error = errno;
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

std::string errorText(int number) { return std::strerror(number); }

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t folderLength(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace crcsum::sys
