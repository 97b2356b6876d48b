#pragma once

#include <memory>
#include <string_view>

#include "cli/Progress.h"
#include "engine/FileReader.h"

namespace crcsum {

// Progress goes to standard error only when that is a terminal.
class ProgressPolicy {
public:
    ProgressPolicy();
    // The size comes from the reader, once it has opened the file.
    std::unique_ptr<ProgressMeter> start(std::string_view label) const;

private:
    bool enabled_;
    int width_ = 80;
};

// How the reader of one file reports how far it has come.
using Reading = ReadHook;

// The engine's per-block hook: the reader says how far it has come, and the
// size of what it opened (only a regular file's size gives a share done).
bool advanceMeter(void* context, const ReadProgress& progress);

// A reading that moves meter, or none when there is no meter.
inline Reading meterReading(ProgressMeter* meter) { return meter ? Reading{advanceMeter, meter} : Reading{}; }

}  // namespace crcsum
