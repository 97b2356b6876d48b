// Start-up: how long our window (started with a 4 MiB file to checksum) takes
// to be mapped on the X display, against a bare Qt Widgets window showing one
// line of text (the yardstick), the same window without text, and the main
// window's controls as plain Qt widgets (what Qt alone needs for them),
// started in turn in the same run; and our peak resident memory.
// Run it inside an X server of its own, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/startup_bench 15
// Each program is started, the bench waits for the first top-level window the
// program maps (MapNotify on the root window) and then for the first drawing
// into that window (a DAMAGE report: the program's first paint, the window
// with its text, as a person first sees it; mapping alone shows nothing, the
// windows have no background of the server's), lets it run a little longer
// (the 4 MiB checksum finishes), then ends it and reads its peak resident
// memory from wait4().

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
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
    double mappedMs = -1;   // -1: no window within the time allowed
    double paintedMs = -1;  // the first drawing into that window
    double cpuMs = 0;       // on-CPU time of all its threads until painted
    long peakKib = 0;
};

// The time the process's threads have spent on a processor so far, from the
// scheduler's own accounting: unlike wall time, hardly moved by other work
// on a busy machine. Only threads still alive are counted: a worker that
// has ended before the paint (our start-up's font and picture workers) is
// not, so work moved onto one seems to vanish from this figure.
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

// The first event of the DAMAGE extension, to tell its reports apart.
std::uint8_t damageEvent = 0;

// Waits until `deadline` for the first MapNotify of a top-level, not
// override-redirect window (a real window, not a tooltip or popup), then for
// the first drawing into that window; returns the times of both, or -1.
// Every top-level window is watched for damage from its creation, so no
// drawing right after the map is missed; the program's other top-level
// windows (never mapped, or mapped later) do not count.
struct Seen {
    double mappedMs = -1, paintedMs = -1;
};
Seen waitForMapAndPaint(xcb_connection_t* x, Clock::time_point t0, Clock::time_point deadline) {
    Seen seen;
    xcb_window_t mapped = XCB_NONE;
    const int fd = xcb_get_file_descriptor(x);
    const auto since = [t0] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const std::uint8_t type = e->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                if (!c->override_redirect) {
                    xcb_damage_create(x, xcb_generate_id(x), c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(x);
                }
            } else if (type == XCB_MAP_NOTIFY && mapped == XCB_NONE) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!m->override_redirect) {
                    mapped = m->window;
                    seen.mappedMs = since();
                }
            } else if (damageEvent != 0 && type == damageEvent + XCB_DAMAGE_NOTIFY && mapped != XCB_NONE &&
                       reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == mapped) {
                seen.paintedMs = since();
                std::free(e);
                return seen;
            }
            std::free(e);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return seen;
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
    const Seen seen = waitForMapAndPaint(x, t0, t0 + std::chrono::seconds(20));
    if (seen.paintedMs >= 0) {
        result.mappedMs = seen.mappedMs;
        result.paintedMs = seen.paintedMs;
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
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    damageEvent = damage->first_event;
    std::free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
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
    const std::vector<std::string> plain{VELKO_PLAIN_WINDOW, file};
    // One unmeasured start of each, so all find the libraries in the page cache.
    launch(x, ours, 100);
    launch(x, bare, 100);
    launch(x, line, 100);
    launch(x, plain, 100);
    // VELKO_STARTUP_OTHER adds a second build of the window, started in turn
    // with the other two, so a change is measured against the build before
    // it under the same conditions.
    const char* otherApp = std::getenv("VELKO_STARTUP_OTHER");
    const std::vector<std::string> other{otherApp && *otherApp ? otherApp : "", file};
    if (!other[0].empty()) launch(x, other, 100);

    // Per program: times until mapped, until first painted, CPU until painted.
    struct Series {
        std::vector<double> mapped, painted, cpu, mapToPaint;
        void add(const Launch& r) {
            mapped.push_back(r.mappedMs);
            painted.push_back(r.paintedMs);
            mapToPaint.push_back(r.paintedMs - r.mappedMs);
            cpu.push_back(r.cpuMs);
        }
    };
    Series oursS, bareS, lineS, plainS, otherS;
    long peakKib = 0;
    // Each round starts the programs in turn, the first one a place later
    // than in the round before: a program started right after another ends
    // finds the machine in a different state than the first one of a round,
    // so every program takes every place equally often.
    struct Entry {
        const char* name;
        const std::vector<std::string>* argv;
        int settleMs;
        Series* series;
        bool ours;
    };
    std::vector<Entry> entries{{"ours", &ours, 400, &oursS, true},
                               {"bare", &bare, 100, &bareS, false},
                               {"one line", &line, 100, &lineS, false},
                               {"plain", &plain, 100, &plainS, false}};
    if (!other[0].empty()) entries.push_back({"the other build", &other, 400, &otherS, false});
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const Entry& e = entries[(k + static_cast<std::size_t>(i)) % entries.size()];
            const Launch r = launch(x, *e.argv, e.settleMs);
            if (r.paintedMs < 0) {
                std::fprintf(stderr, "a window never appeared or was never painted (%s)\n", e.name);
                return 1;
            }
            e.series->add(r);
            if (e.ours) peakKib = std::max(peakKib, r.peakKib);
        }
    }
    const auto row = [](const char* name, const Series& s) {
        std::printf("%-26s %6.1f ms (min %5.1f)  %6.1f ms (min %5.1f)  %6.1f ms  %6.1f ms\n", name, median(s.mapped),
                    *std::min_element(s.mapped.begin(), s.mapped.end()), median(s.painted),
                    *std::min_element(s.painted.begin(), s.painted.end()), median(s.mapToPaint), median(s.cpu));
    };
    std::printf("start-up, median of %d alternating starts\n", rounds);
    std::printf("%-26s %-22s  %-22s  %-9s %s\n", "", "mapped", "first painted", "mapped to", "CPU until");
    std::printf("%-26s %-22s  %-22s  %-9s %s\n", "", "", "", "painted", "painted");
    row("velko-crc32 (4 MiB file)", oursS);
    row("bare window, one line", lineS);
    row("bare window, no text", bareS);
    row("plain Qt, our controls", plainS);
    if (!otherS.painted.empty()) row(other[0].c_str(), otherS);
    const double lp = median(lineS.painted), lm = median(lineS.mapped), lc = median(lineS.cpu);
    std::printf("ratio ours / one line:     painted %.2f (goal: at most 1.10), mapped %.2f, CPU %.2f\n",
                median(oursS.painted) / lp, median(oursS.mapped) / lm, median(oursS.cpu) / lc);
    std::printf("ratio ours / no text:      painted %.2f, mapped %.2f\n", median(oursS.painted) / median(bareS.painted),
                median(oursS.mapped) / median(bareS.mapped));
    std::printf("ratio plain Qt / one line: painted %.2f, mapped %.2f, CPU %.2f\n", median(plainS.painted) / lp,
                median(plainS.mapped) / lm, median(plainS.cpu) / lc);
    std::printf("ratio ours / plain Qt:     painted %.2f, mapped %.2f\n",
                median(oursS.painted) / median(plainS.painted), median(oursS.mapped) / median(plainS.mapped));
    if (!otherS.painted.empty())
        std::printf("ratio other / one line:    painted %.2f, mapped %.2f, CPU %.2f\n", median(otherS.painted) / lp,
                    median(otherS.mapped) / lm, median(otherS.cpu) / lc);
    std::printf("our peak resident memory:  %.1f MB\n", static_cast<double>(peakKib) / 1024.0);
    ::unlink(file.c_str());
    xcb_disconnect(x);
    return 0;
}
