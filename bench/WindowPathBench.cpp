// The window's path: fileCrc32 with the host's time-sliced event pump as the
// yield hook, running inside a Qt event loop, against the command-line path
// (no hook) on the same page-cached 1 GiB file. A 1 ms timer measures how long
// the event loop is kept waiting at most while a checksum runs: in wall time,
// and in the thread's own CPU time, which leaves out the stretches when other
// programs had the processor (on a busy machine those dominate the wall gap).

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/BenchFile.h"
#include "engine/FileCrc32.h"
#include "engine/clsCRC32.h"
#include "platform/services/DoEvents.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int rounds = benchfile::roundsArgument(argc, argv);
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;

    clsCRC32 engine;
    double bestCli = 1e9, bestWindow = 1e9, worstGapMs = 0, worstCpuGapMs = 0;
    std::string cliText, windowText;

    for (int i = 0; i < rounds; ++i) {
        removeYieldHook();
        bestCli = std::min(bestCli, benchfile::seconds([&] { cliText = fileCrc32(file, engine).text; }));

        Clock::time_point lastTick;
        Clock::duration largestGap{};
        double lastTickCpu = 0, largestCpuGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            largestGap = std::max(largestGap, now - lastTick);
            lastTick = now;
            const double cpu = threadCpuMs();
            largestCpuGap = std::max(largestCpuGap, cpu - lastTickCpu);
            lastTickCpu = cpu;
        });
        QTimer::singleShot(0, [&] {
            ticker.start();
            installTimeSlicedYield();
            lastTick = Clock::now();
            lastTickCpu = threadCpuMs();
            bestWindow = std::min(bestWindow, benchfile::seconds([&] { windowText = fileCrc32(file, engine).text; }));
            largestGap = std::max(largestGap, Clock::now() - lastTick);  // the stretch after the last tick
            largestCpuGap = std::max(largestCpuGap, threadCpuMs() - lastTickCpu);
            removeYieldHook();
            ticker.stop();
            app.quit();
        });
        app.exec();
        worstGapMs = std::max(worstGapMs, ms(largestGap));
        worstCpuGapMs = std::max(worstCpuGapMs, largestCpuGap);
    }

    if (cliText != windowText || cliText.empty()) {
        std::fprintf(stderr, "checksums differ: command line %s, window %s\n", cliText.c_str(), windowText.c_str());
        return 1;
    }
    const double gib = static_cast<double>(benchfile::kSize) / (1 << 30);
    std::printf("file %s, CRC %s, best of %d\n", file.c_str(), cliText.c_str(), rounds);
    std::printf("command-line path (no hook):   %.3f s  %.2f GiB/s\n", bestCli, gib / bestCli);
    std::printf("window path (time-sliced pump): %.3f s  %.2f GiB/s\n", bestWindow, gib / bestWindow);
    std::printf("ratio window / command line (speed): %.3f\n", bestCli / bestWindow);
    std::printf("largest event-loop gap while checksumming: %.2f ms wall, %.2f ms of this thread's CPU time\n",
                worstGapMs, worstCpuGapMs);
    return 0;
}
