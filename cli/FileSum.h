#pragma once

#include <optional>
#include <string>

#include "cli/ProgressPolicy.h"
#include "engine/Digest.h"
#include "engine/PathSum.h"

// Checksumming one file named on the command line ("-" is standard input);
// a file by its path, and a list's entry, are the checking core's
// (engine/PathSum.h, engine/EntryCheck.h).
namespace crcsum {

// The descriptor the shell gave us as standard input.
inline constexpr int kStandardInput = 0;

using Outcome = SumResult;

// The one digest -a names, or none (CRC-32).
inline Wanted wantedBy(const std::optional<DigestAlgorithm>& digest) { return digest ? Wanted(&*digest, 1) : Wanted(); }

// A FILE operand: "-" is standard input, read through the descriptor the
// shell gave us, not reopened by name: reopening would lose a redirected
// file's current offset and fails for sockets, and it must not be made
// non-blocking, since other processes may share it.
Outcome checksumOperand(const std::string& operand, Wanted wanted, Reading reading);

}  // namespace crcsum
