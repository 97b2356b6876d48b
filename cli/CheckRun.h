#pragma once

#include <string>

#include "cli/Options.h"
#include "cli/ProgressPolicy.h"

namespace crcsum {

// Checks every entry of every list named ("-": standard input), reading the
// files several at once and reporting in list order; the exit status.
int checkLists(const Options& o, const ProgressPolicy& progress);

}  // namespace crcsum
