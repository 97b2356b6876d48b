// fileCrc32 (the command-line path: 2048-byte blocks to the CRC kernel out
// of the reader's reads) against a bare 1 MiB read loop feeding ISA-L, on a
// page-cached 1 GiB file. Runs alternate so both see the same machine state.
// Two ratios: the best wall time of each, and the least CPU time (user +
// system, every thread) of each; on a machine busy with other work the CPU
// time is the steadier of the two.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/BenchFile.h"
#include "engine/FileReader.h"
#include "engine/FileReadPlan.h"

namespace {

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Best {
    double wall = 1e9, cpu = 1e9;
    template <typename F>
    void measure(F&& f) {
        const double c0 = cpuSeconds();
        wall = std::min(wall, benchfile::seconds(f));
        cpu = std::min(cpu, cpuSeconds() - c0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = benchfile::roundsArgument(argc, argv);
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;

    Best ours, isal;
    std::string oursText;
    std::uint32_t isalCrc = 0;
    for (int i = 0; i < rounds; ++i) {
        ours.measure([&] { oursText = fileCrc32(file).text; });
        isal.measure([&] { isalCrc = benchfile::isalReadLoop(file); });
    }
    char isalText[9];
    std::snprintf(isalText, sizeof isalText, "%08X", static_cast<unsigned>(isalCrc));
    if (oursText != isalText) {
        std::fprintf(stderr, "checksums differ: ours %s, ISA-L %s\n", oursText.c_str(), isalText);
        return 1;
    }
    const FileReadPlan plan = fileReadPlan();
    const double gib = static_cast<double>(benchfile::kSize) / (1 << 30);
    std::printf("file %s, CRC %s, best of %d; reader: reads of %zu KiB%s\n", file.c_str(), oursText.c_str(), rounds,
                plan.readSize >> 10, plan.readAhead ? " on a read-ahead thread" : "");
    std::printf("fileCrc32 (2048-byte blocks): %.3f s  %.2f GiB/s  CPU %.3f s\n", ours.wall, gib / ours.wall, ours.cpu);
    std::printf("1 MiB reads + ISA-L:          %.3f s  %.2f GiB/s  CPU %.3f s\n", isal.wall, gib / isal.wall, isal.cpu);
    std::printf("ratio fileCrc32 / ISA-L loop (speed): wall %.3f, CPU %.3f\n", isal.wall / ours.wall,
                isal.cpu / ours.cpu);
    return 0;
}
