#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

// A pseudo-terminal: the tool gets the slave as one of its standard streams,
// the test reads what it shows and types through the master.
class PseudoTerminal {
public:
    enum class Mode { Raw, Lines };  // Lines: canonical input, a line at a time, no echo

    explicit PseudoTerminal(Mode mode = Mode::Raw, int columns = 60) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
        termios t{};
        ::tcgetattr(slave_, &t);
        if (mode == Mode::Raw) {
            ::cfmakeraw(&t);
        } else {
            t.c_lflag |= ICANON;
            t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        }
        ::tcsetattr(slave_, TCSANOW, &t);
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = 24;
        ::ioctl(slave_, TIOCSWINSZ, &ws);
    }
    ~PseudoTerminal() {
        closeSlave();
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int slave() const { return slave_; }
    // Once the tool has it: the terminal then ends when the tool does.
    void closeSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

    // Types bytes, as a person at the keyboard would.
    void type(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Appends what the terminal shows to shown() until `text` is among it
    // (true) or `ms` milliseconds have passed or the terminal has ended.
    bool waitFor(std::string_view text, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (shown_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Everything until the terminal ends (every holder of the slave closed it).
    const std::string& readToEnd() {
        while (readSome(10000)) {
        }
        return shown_;
    }
    const std::string& shown() const { return shown_; }

private:
    bool readSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        char chunk[4096];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) return false;  // EIO: no slave left
        shown_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string shown_;
};
