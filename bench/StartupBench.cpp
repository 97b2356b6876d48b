// Start-up: how long our window (started with a 4 MiB file to checksum) takes
// to be mapped on the X display, against a bare Qt Widgets window showing one
// line of text (the yardstick) and the same window without text, started in
// turn in the same run; and our peak resident memory.
// Run it inside an X server of its own, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/startup_bench 15
// Each program is started, the bench waits for the first top-level window the
// program maps (MapNotify on the root window), lets it run a little longer
// (the 4 MiB checksum finishes), then ends it and reads its peak resident
// memory from wait4().

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Launch {
    double mappedMs = -1;  // -1: no window within the time allowed
    double cpuMs = 0;      // on-CPU time of all its threads until then
    long peakKib = 0;
};

// The time the process's threads have spent on a processor so far, from the
// scheduler's own accounting: unlike wall time, hardly moved by other work
// on a busy machine.
double cpuMsOf(pid_t pid) {
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = ::opendir(tasks.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long onCpu = 0;
                if (std::fscanf(f, "%llu", &onCpu) == 1) ns += static_cast<double>(onCpu);
                std::fclose(f);
            }
        }
        ::closedir(d);
    }
    return ns / 1e6;
}

// Waits up to `limit` for a MapNotify of a top-level, not override-redirect
// window (a real window, not a tooltip or popup).
bool waitForMap(xcb_connection_t* x, Clock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(x);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
            std::free(e);
            if (mapped) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        ::select(fd + 1, &set, nullptr, nullptr, &tv);
    }
}

void drain(xcb_connection_t* x) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) std::free(e);
}

Launch launch(xcb_connection_t* x, const std::vector<std::string>& argv, int settleMs) {
    drain(x);
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Launch result;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = ::posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", cargv[0]);
        return result;
    }
    if (waitForMap(x, t0 + std::chrono::seconds(20))) {
        result.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        result.cpuMs = cpuMsOf(pid);
    }
    ::usleep(static_cast<useconds_t>(settleMs) * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.peakKib = usage.ru_maxrss;
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    // A 4 MiB file for our window to checksum at start-up.
    const std::string file = "/tmp/velko-startup-4MiB.bin";
    {
        const auto bytes = std::vector<std::uint8_t>(4 << 20, 0x5A);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::perror(file.c_str());
            return 1;
        }
        ::close(fd);
    }

    // VELKO_STARTUP_APP measures another build of the window instead (A/B).
    const char* app = std::getenv("VELKO_STARTUP_APP");
    const std::vector<std::string> ours{app && *app ? app : VELKO_APP, file};
    const std::vector<std::string> bare{VELKO_BARE_WINDOW};
    // The yardstick: the bare window with one line of text (the file's name).
    const std::vector<std::string> line{VELKO_BARE_WINDOW, file};
    // One unmeasured start of each, so all find the libraries in the page cache.
    launch(x, ours, 100);
    launch(x, bare, 100);
    launch(x, line, 100);
    // VELKO_STARTUP_OTHER adds a second build of the window, started in turn
    // with the other two, so a change is measured against the build before
    // it under the same conditions.
    const char* otherApp = std::getenv("VELKO_STARTUP_OTHER");
    const std::vector<std::string> other{otherApp && *otherApp ? otherApp : "", file};
    if (!other[0].empty()) launch(x, other, 100);

    std::vector<double> oursMs, bareMs, oursCpu, bareCpu, otherMs, otherCpu, lineMs, lineCpu;
    long peakKib = 0;
    for (int i = 0; i < rounds; ++i) {
        const Launch a = launch(x, ours, 400);
        const Launch b = launch(x, bare, 100);
        const Launch l = launch(x, line, 100);
        if (a.mappedMs < 0 || b.mappedMs < 0 || l.mappedMs < 0) {
            std::fprintf(stderr, "a window never appeared (ours %.1f ms, bare %.1f ms, one line %.1f ms)\n", a.mappedMs,
                         b.mappedMs, l.mappedMs);
            return 1;
        }
        lineMs.push_back(l.mappedMs);
        lineCpu.push_back(l.cpuMs);
        oursMs.push_back(a.mappedMs);
        bareMs.push_back(b.mappedMs);
        oursCpu.push_back(a.cpuMs);
        bareCpu.push_back(b.cpuMs);
        peakKib = std::max(peakKib, a.peakKib);
        if (!other[0].empty()) {
            const Launch c = launch(x, other, 400);
            if (c.mappedMs < 0) {
                std::fprintf(stderr, "the other build's window never appeared\n");
                return 1;
            }
            otherMs.push_back(c.mappedMs);
            otherCpu.push_back(c.cpuMs);
        }
    }
    const double o = median(oursMs), b = median(bareMs), l = median(lineMs);
    std::printf("start-up until the window is mapped, median of %d alternating starts\n", rounds);
    std::printf("velko-crc32 (4 MiB file):  %.1f ms (min %.1f)\n", o, *std::min_element(oursMs.begin(), oursMs.end()));
    std::printf("bare window, one line:     %.1f ms (min %.1f)\n", l, *std::min_element(lineMs.begin(), lineMs.end()));
    std::printf("bare window, no text:      %.1f ms (min %.1f)\n", b, *std::min_element(bareMs.begin(), bareMs.end()));
    std::printf("ratio ours / one line:     %.2f (goal: at most 1.10)\n", o / l);
    std::printf("ratio ours / no text:      %.2f\n", o / b);
    std::printf(
        "on-CPU time until mapped (all threads), median: ours %.1f ms, one line %.1f ms, no text %.1f ms; "
        "ratio to one line %.2f\n",
        median(oursCpu), median(lineCpu), median(bareCpu), median(oursCpu) / median(lineCpu));
    if (!otherMs.empty())
        std::printf("other program %s: %.1f ms, ratio to one line %.2f, CPU %.1f ms\n", other[0].c_str(),
                    median(otherMs), median(otherMs) / l, median(otherCpu));
    std::printf("our peak resident memory:  %.1f MB\n", static_cast<double>(peakKib) / 1024.0);
    ::unlink(file.c_str());
    xcb_disconnect(x);
    return 0;
}
