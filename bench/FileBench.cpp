// fileCrc32 (the command-line path: 2048-byte engine calls out of 1 MiB
// reads) against a bare 1 MiB read loop feeding ISA-L, on a page-cached 1 GiB
// file. Runs alternate so both see the same machine state; best of each.

#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchFile.h"
#include "FileCrc32.h"
#include "clsCRC32.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;

    clsCRC32 engine;
    double bestOurs = 1e9, bestIsal = 1e9;
    std::string ours;
    std::uint32_t isal = 0;
    for (int i = 0; i < rounds; ++i) {
        bestOurs = std::min(bestOurs, benchfile::seconds([&] { ours = fileCrc32(file, engine).text; }));
        bestIsal = std::min(bestIsal, benchfile::seconds([&] { isal = benchfile::isalReadLoop(file); }));
    }
    char isalText[9];
    std::snprintf(isalText, sizeof isalText, "%08X", static_cast<unsigned>(isal));
    if (ours != isalText) {
        std::fprintf(stderr, "checksums differ: ours %s, ISA-L %s\n", ours.c_str(), isalText);
        return 1;
    }
    const double gib = static_cast<double>(benchfile::kSize) / (1 << 30);
    std::printf("file %s, CRC %s, best of %d\n", file.c_str(), ours.c_str(), rounds);
    std::printf("fileCrc32 (2048-byte blocks): %.3f s  %.2f GiB/s\n", bestOurs, gib / bestOurs);
    std::printf("1 MiB reads + ISA-L:          %.3f s  %.2f GiB/s\n", bestIsal, gib / bestIsal);
    std::printf("ratio fileCrc32 / ISA-L loop (speed): %.3f\n", bestIsal / bestOurs);
    return 0;
}
