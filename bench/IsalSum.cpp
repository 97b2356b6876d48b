// The whole-process yardstick: checksums one file with 1 MiB reads feeding
// ISA-L and prints the CRC as velko-crc32sum does, so that both can be timed
// as processes (hyperfine, perf stat).

#include <cstdio>
#include <string>

#include "bench/BenchFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: isal_sum FILE\n");
        return 2;
    }
    std::printf("%08x  %s\n", static_cast<unsigned>(benchfile::isalReadLoop(argv[1])), argv[1]);
    return 0;
}
