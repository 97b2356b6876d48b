// The window's path: fileCrc32 with the host's time-sliced event pump as the
// yield hook, running inside a Qt event loop, against the command-line path
// (no hook) on the same page-cached 1 GiB file. A 1 ms timer measures how long
// the event loop is kept waiting at most while a checksum runs: in wall time,
// and in the thread's own CPU time, which leaves out the stretches when other
// programs had the processor (on a busy machine those dominate the wall gap).
//
// Then a published checksum verified as the clipboard box verifies one after
// the file was read (its most likely algorithm alone, read by fileBytes under
// the event pump; the file's stamp, not a CRC-32, tells whether it changed)
// against that digest alone as velko-crc32sum -a computes it (fileBytes, no
// hook): a 128-digit SHA-512 and a 64-digit SHA-256. The sides alternate, the
// best of the rounds is kept. With "all" as the second argument, the 128
// digits are also verified once as before: all three algorithms of that
// length with the CRC-32, in one read.
// Usage: window_path_bench [ROUNDS [all]]

#include <QApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchFile.h"
#include "engine/Digest.h"
#include "engine/FileReader.h"
#include "platform/services/DoEvents.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User + system time of the whole process (the reader's read-ahead thread too).
double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Gaps {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs work inside the event loop with the time-sliced pump as the yield
// hook; returns its seconds and widens gaps by the longest the loop waited.
double inWindow(QApplication& app, const std::function<void()>& work, Gaps& gaps) {
    double seconds = 0;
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
        seconds = benchfile::seconds(work);
        largestGap = std::max(largestGap, Clock::now() - lastTick);  // the stretch after the last tick
        largestCpuGap = std::max(largestCpuGap, threadCpuMs() - lastTickCpu);
        removeYieldHook();
        ticker.stop();
        app.quit();
    });
    app.exec();
    gaps.wallMs = std::max(gaps.wallMs, ms(largestGap));
    gaps.cpuMs = std::max(gaps.cpuMs, largestCpuGap);
    return seconds;
}

void toDigests(void* set, const std::uint8_t* data, std::size_t size) {
    static_cast<DigestSet*>(set)->update(data, size);
}

// The digests of file for algorithms, with the CRC-32 of the same read
// (fileCrc32, the bytes handed on) when withCrc, else alone (fileBytes);
// under whatever yield hook is installed.
std::vector<DigestValue> digestsOf(const std::string& file, const std::vector<DigestAlgorithm>& algorithms,
                                   bool withCrc = false) {
    DigestSet set(algorithms);
    const ByteSink sink{&toDigests, &set};
    const FileCrcResult r = withCrc ? fileCrc32(file, nullptr, nullptr, &sink) : fileBytes(file, sink);
    if (r.status != FileCrcResult::Status::Ok) return {};
    return set.finish();
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int rounds = benchfile::roundsArgument(argc, argv);
    const bool all = argc > 2 && std::strcmp(argv[2], "all") == 0;
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;

    double bestCli = 1e9, bestWindow = 1e9;
    Gaps gaps;
    std::string cliText, windowText;

    for (int i = 0; i < rounds; ++i) {
        removeYieldHook();
        bestCli = std::min(bestCli, benchfile::seconds([&] { cliText = fileCrc32(file).text; }));
        bestWindow = std::min(bestWindow, inWindow(
                                              app, [&] { windowText = fileCrc32(file).text; }, gaps));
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

    struct Published {
        const char* what;
        DigestAlgorithm likeliest;
        std::vector<DigestAlgorithm> sameLength;
    };
    const Published published[] = {
        {"128-digit SHA-512",
         DigestAlgorithm::Sha512,
         {DigestAlgorithm::Sha512, DigestAlgorithm::Sha3_512, DigestAlgorithm::Blake2b512}},
        {"64-digit SHA-256", DigestAlgorithm::Sha256, {DigestAlgorithm::Sha256, DigestAlgorithm::Sha3_256}},
    };
    std::printf(
        "\n| published checksum | -a alone s (CPU s) | window verifies s (CPU s) | speed ratio wall, CPU "
        "(>= 0.95: within 5 %%) | longest event-loop wait, wall ms (thread CPU ms) |\n|---|---:|---:|---:|---:|\n");
    for (const Published& p : published) {
        double alone = 1e9, verified = 1e9, aloneCpu = 1e9, verifiedCpu = 1e9;
        Gaps rowGaps, beforeGaps;
        std::vector<DigestValue> aloneValue, verifiedValue;
        for (int i = 0; i < rounds; ++i) {
            // Alternating which side goes first.
            const auto cli = [&] {
                const double cpu = processCpuSeconds();
                alone = std::min(alone, benchfile::seconds([&] { aloneValue = digestsOf(file, {p.likeliest}); }));
                aloneCpu = std::min(aloneCpu, processCpuSeconds() - cpu);
            };
            const auto window = [&] {
                const double cpu = processCpuSeconds();
                verified =
                    std::min(verified, inWindow(
                                           app, [&] { verifiedValue = digestsOf(file, {p.likeliest}); }, rowGaps));
                verifiedCpu = std::min(verifiedCpu, processCpuSeconds() - cpu);
            };
            if (i % 2 == 0) {
                cli();
                window();
            } else {
                window();
                cli();
            }
        }
        if (aloneValue.empty() || verifiedValue.empty() || aloneValue.front().hex != verifiedValue.front().hex) {
            std::fprintf(stderr, "%s: the two ways disagree\n", p.what);
            return 1;
        }
        std::printf("| %s | %.3f (%.3f) | %.3f (%.3f) | %.3f, %.3f | %.1f (%.1f) |\n", p.what, alone, aloneCpu,
                    verified, verifiedCpu, alone / verified, aloneCpu / verifiedCpu, rowGaps.wallMs, rowGaps.cpuMs);
        if (all && p.sameLength.size() > 2) {
            const double before = inWindow(
                app, [&] { digestsOf(file, p.sameLength, true); }, beforeGaps);
            std::printf(
                "| %s, every algorithm of its length with the CRC-32 (as before), once | | %.3f | %.3f | %.1f "
                "(%.1f) |\n",
                p.what, before, alone / before, beforeGaps.wallMs, beforeGaps.cpuMs);
        }
    }
    std::printf(
        "\nlargest event-loop gap while checksumming the CRC-32: %.2f ms wall, %.2f ms of this thread's CPU "
        "time\n",
        gaps.wallMs, gaps.cpuMs);
    return 0;
}
