#pragma once

// What tests and benchmarks reach inside the engine and the product never
// does: replacing the read plan or the CRC kernel, counting what the reader
// read, calling one tier's kernel, and listing the Windows error table's
// numbers. Only tests/ and bench/ include this header
// (scripts/check-layers.sh); the engine defines these beside what they
// replace (FileBlocks.cpp, CrcDispatch.cpp, WindowsErrors.cpp).

#include <cstdint>
#include <vector>

#include "engine/CrcKernels.h"
#include "engine/FileReadPlan.h"

// Replaces the plan for later calls of fileCrc32; a read size that is no
// multiple of 2048 (or 0) puts back the default.
void setFileReadPlan(FileReadPlan plan);

// What the reader has read since the program started, for tests that prove a
// file was read once: sources opened (or taken as descriptors) and bytes
// that read() returned. Counted by every thread of the reader.
struct ReadCounts {
    std::uint64_t sources = 0;
    std::uint64_t bytes = 0;
};

ReadCounts readCounts();

// A tier's kernel. Calling a kernel whose tier is not available is undefined
// (it may fault on an illegal instruction).
CrcKernel tierKernel(CrcTier tier);

// Replaces the kernel behind crcUpdate and returns the one it replaced
// (nullptr puts back the automatic choice). Lets a test watch what the engine
// is fed, or a benchmark pin a tier.
CrcKernel setCrcKernel(CrcKernel kernel);

namespace windowserrors {

// Every errno value the Windows reader's error table uses.
std::vector<int> knownNumbers();

}  // namespace windowserrors
