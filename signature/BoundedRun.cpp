/*
 * Starts one child process with posix_spawn, collects what it writes on descriptors 2 and 3
 * through two pipes, and turns its end into a RunResult. runBounded reads until both pipes are
 * closed, then polls waitpid; both loops check for a stop request or a passed deadline, and either
 * one kills the child's process group. Runs share one atomic flag, which stopAllRuns sets and
 * nothing here clears. findProgram stands apart: it searches a PATH-style list for a program.
 */
#include "signature/BoundedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

namespace signature {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Descriptors handed to the child are first moved above the standard ones,
// so that no dup2 in the child can overwrite another before it is used.
constexpr int kLowestPrivate = 10;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        // The source gives up its descriptor before reset closes the old one, so even assigning an
        // Fd to itself keeps the descriptor open.
        reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Returns a duplicate numbered 10 or higher and leaves the given descriptor open for its owner. A
// negative fd gives an empty Fd, and so does a failed fcntl, with the reason left in errno.
Fd raised(int fd) {
    if (fd < 0) return Fd();
    return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, kLowestPrivate));
}

struct Pipe {
    Fd read, write;
    int error = 0;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = errno;
            return;
        }
        Fd r(fds[0]), w(fds[1]);
        read = raised(r.get());
        write = raised(w.get());
        // errno is read before r and w go out of scope, since closing them could change it.
        if (read.get() < 0 || write.get() < 0) error = errno;
    }
};

// The array points into the given strings, so they must stay alive and unchanged until the spawn
// call returns. The closing null pointer is what ends argv and envp; first, when given, becomes
// argv[0].
std::vector<char*> pointers(const std::vector<std::string>& strings, const std::string* first = nullptr) {
    std::vector<char*> out;
    if (first) out.push_back(const_cast<char*>(first->c_str()));
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Set from a signal handler: a plain atomic store is all it may do.
std::atomic<bool> everyRunStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

// Kills the child's whole group (a script's own children too) and reaps it.
int killAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name, const std::string& path) {
    std::size_t at = 0;
    // For "/usr/bin:/bin" (13 characters) the first round takes 0 to 8 and sets at to 9; the
    // second finds no colon, takes "/bin" and sets at to 14, which ends the loop.
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const std::string folder = path.substr(at, end - at);
        at = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        // stat follows symbolic links, so a link to a program counts; the regular-file test keeps
        // out folders, which also carry execute permission.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

void stopAllRuns() noexcept { everyRunStopped.store(true); }

bool allRunsStopped() noexcept { return everyRunStopped.load(); }

RunResult runBounded(const RunRequest& request) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + request.timeout;
    RunResult result;
    auto finish = [&](RunResult::End end) {
        result.end = end;
        result.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        return result;
    };

    if (allRunsStopped() || request.stop.stop_requested()) return finish(RunResult::End::Stopped);
    Pipe status, errors;
    const Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    Fd nothing = raised(devNull.get());
    Fd input = raised(request.input);
    // An empty input is a failure only when the caller named a descriptor; with -1 it is expected,
    // and the child gets /dev/null instead.
    if (status.error || errors.error || nothing.get() < 0 || (request.input >= 0 && input.get() < 0)) {
        result.startError = status.error ? status.error : errors.error ? errors.error : errno;
        return finish(RunResult::End::NotStarted);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on its target, so exactly 0 to 3 survive into the program. This
    // relies on every source being 10 or higher: dup2 onto the same number could leave the flag
    // set.
    posix_spawn_file_actions_adddup2(&actions, input.get() >= 0 ? input.get() : nothing.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, nothing.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors.write.get(), 2);
    posix_spawn_file_actions_adddup2(&actions, status.write.get(), 3);
    // Whatever another thread opened without close-on-exec stays with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals and the signal mask pass through exec, so without this reset the program
    // could inherit an ignored SIGTERM or SIGPIPE from us.
    for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child the leader of a new group whose id is its pid; killAndReap depends
    // on that when it signals -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::vector<char*> argv = pointers(request.arguments, &request.program);
    const std::vector<char*> envp = pointers(request.environment);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the write ends must go, or the pipes would never report end of file and the
    // read loop would run until the deadline.
    status.write.reset();
    errors.write.reset();
    input.reset();
    nothing.reset();
    // posix_spawn returns the error number itself rather than setting errno.
    if (spawned != 0) {
        result.startError = spawned;
        return finish(RunResult::End::NotStarted);
    }

    auto ended = [&](int waitStatus) {
        if (WIFEXITED(waitStatus)) {
            result.exitCode = WEXITSTATUS(waitStatus);
            return finish(RunResult::End::Exited);
        }
        return finish(RunResult::End::Signalled);
    };
    auto killed = [&](RunResult::End why) {
        killAndReap(pid);
        return finish(why);
    };
    // Stop is tested first, so a run that is both stopped and late reports Stopped.
    auto mustStop = [&]() -> std::optional<RunResult::End> {
        if (request.stop.stop_requested() || allRunsStopped()) return RunResult::End::Stopped;
        if (Clock::now() >= deadline) return RunResult::End::TimedOut;
        return std::nullopt;
    };

    // Read both outputs until the program closes them; a short poll slice
    // lets a stop request through promptly.
    pollfd fds[2] = {{status.read.get(), POLLIN, 0}, {errors.read.get(), POLLIN, 0}};
    char buffer[8192];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (const auto why = mustStop()) return killed(*why);
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        // With 10000 ms left the poll waits 50, with 20 left it waits 20, and past the deadline 0.
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, 50));
        const int ready = ::poll(fds, 2, slice);
        if (ready < 0 && errno != EINTR) return killed(RunResult::End::Signalled);
        for (int i = 0; ready > 0 && i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // End of file or a read error retires the entry: poll skips negative descriptors, and
            // the loop ends when both are retired. The Pipe still owns and closes the real
            // descriptor.
            if (n <= 0) {
                fds[i].fd = -1;
                continue;
            }
            const auto got = static_cast<std::size_t>(n);
            if (i == 0) {
                result.status.append(buffer, got);
                // Output of exactly the limit is accepted. The check follows the append, so a run
                // that is killed here can return up to one buffer more than the limit.
                if (result.status.size() > request.statusLimit) return killed(RunResult::End::TooMuchOutput);
            } else {
                // The inner min keeps the unsigned subtraction from wrapping. With a limit of
                // 16384 and 16000 held, room is 384; the rest of the read is dropped, but reading
                // goes on so the program never blocks on a full pipe.
                const std::size_t room = request.errorLimit - std::min(request.errorLimit, result.errors.size());
                result.errors.append(buffer, std::min(got, room));
            }
        }
    }

    // Both closed: the program is ending; wait for it within the same time.
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        int waitStatus = 0;
        // A program may close its outputs and keep running, so the wait must not block: the
        // deadline and stop requests still apply here.
        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) return ended(waitStatus);
        if (done < 0 && errno != EINTR) return finish(RunResult::End::Signalled);
        if (const auto why = mustStop()) return killed(*why);
        std::this_thread::sleep_for(pause);
        // The pauses grow 100, 200, 400, 800, 1600, 3200, then stay at 5000 microseconds: a quick
        // exit is noticed at once, a slow one costs little.
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

}  // namespace signature
