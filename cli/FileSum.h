#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/ProgressPolicy.h"
#include "engine/Digest.h"
#include "engine/FileReader.h"

// Checksumming one file: by its path, as an operand ("-" is standard input)
// or as a list names it.
namespace crcsum {

// The descriptor the shell gave us as standard input.
inline constexpr int kStandardInput = 0;

struct Outcome {
    bool ok = false;
    std::string upperHex;              // when ok: the CRC-32's 8 digits, or the first digest's
    std::vector<DigestValue> digests;  // when ok and digests were asked for
    int number = 0;
    std::string description;
};

// What to compute for a file: the digests named, or (none named) the CRC-32.
using Wanted = std::span<const DigestAlgorithm>;

// The one digest -a names, or none (CRC-32).
inline Wanted wantedBy(const std::optional<DigestAlgorithm>& digest) { return digest ? Wanted(&*digest, 1) : Wanted(); }

// Where a file may be opened without its whole path being looked up again:
// the path from `leaf` on, within the open folder `folder` (-1: none).
struct OpenFrom {
    int folder = -1;
    std::size_t leaf = 0;
};

// A file by its path, taken as it stands ("-" is a file called "-"). The
// reader reads pipes, devices and /proc files to their end itself, unless
// kinds asks for a regular file only.
Outcome checksumPath(const std::string& path, Wanted wanted, Reading reading, FileKinds kinds = FileKinds::Any,
                     OpenFrom from = {});

// A FILE operand: "-" is standard input, read through the descriptor the
// shell gave us, not reopened by name: reopening would lose a redirected
// file's current offset and fails for sockets, and it must not be made
// non-blocking, since other processes may share it.
Outcome checksumOperand(const std::string& operand, Wanted wanted, Reading reading);

// A file a list names, by its path; lists made on Windows separate folders
// with "\\", so such a name is also tried with "/".
Outcome checksumListed(const std::string& path, const std::string& name, Wanted wanted, Reading reading, bool listEntry,
                       FileKinds kinds = FileKinds::Any, OpenFrom from = {});

}  // namespace crcsum
