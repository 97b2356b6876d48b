#pragma once

#include "cli/Options.h"
#include "cli/ProgressPolicy.h"

namespace crcsum {

// Prints a checksum line for every file named (and, with -r, every file
// under a folder named); the exit status.
int printSums(const Options& o, const ProgressPolicy& progress);

// Checks the one file named against --expect's checksum; the exit status.
int expect(const Options& o, const ProgressPolicy& progress);

}  // namespace crcsum
