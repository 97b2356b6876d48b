#pragma once

#include <cstddef>
#include <cstdint>

// How the block reader reads a regular file with a length: how many bytes one
// read() asks for, and whether a second thread reads the next piece while the
// engine hashes the one before; and how many one read asks for when a second
// thread takes part (a digest's read). The default is chosen by measurement
// (bench/delivery_bench, bench/digest_bench); benchmarks replace it to
// compare the alternatives (engine/testing/EngineTesting.h).
struct FileReadPlan {
    std::size_t readSize;  // a multiple of 2048, at least 2048
    bool readAhead;
    std::size_t threadedReadSize = 0;  // the same; 0: readSize
};

FileReadPlan fileReadPlan();
