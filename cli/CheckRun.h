#pragma once

#include <string>

#include "cli/ManyFiles.h"
#include "cli/Options.h"

namespace crcsum {

// Checks every entry of one list ("-": standard input), reading the files
// with the run's pool and reporting in list order; the exit status.
int checkList(const std::string& listPath, const Options& o, ManyFiles& run);

}  // namespace crcsum
