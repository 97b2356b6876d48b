#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/NameEscape.h"
#include "engine/Digest.h"

namespace crcsum {

enum class Mode { Sum, Check, Expect, Help, Version };

struct Options {
    Mode mode = Mode::Sum;
    OutputStyle style = OutputStyle::Plain;
    std::optional<DigestAlgorithm> digest;  // -a: the digest to print; nothing for CRC-32
    bool algorithmGiven = false;            // -a was given (even as crc32)
    bool upper = false;                     // print checksums in upper case
    bool zero = false;                      // end printed lines with NUL, names unescaped
    std::string expected;                   // --expect's checksum
    bool quiet = false;                     // checking: no line for a file that matches
    bool status = false;                    // checking: print nothing, the exit status tells
    bool ignoreMissing = false;             // checking: a listed file that does not exist is no failure
    bool strict = false;                    // checking: an improperly formatted line fails the check
    bool warn = false;                      // checking: each improperly formatted line is named
    bool recursive = false;                 // -r: a folder named is walked
    bool dereference = false;               // -L: links to folders are walked too
    unsigned jobs = 0;                      // -j: files read at once; 0 until chosen
    std::optional<std::string> signature;   // --signature: the list's detached signature
    std::vector<std::string> keyrings;      // --keyring: keyrings trusted besides the keys folder, in order
    bool requireSignature = false;          // --require-signature: a list without a good one fails
    std::vector<std::string> files;         // never empty: "-" (standard input) when none was named

    // Any option about signatures was given.
    bool signatureAsked() const { return signature || !keyrings.empty() || requireSignature; }
};

struct ParsedOptions {
    bool ok = false;
    Options options;
    std::string error;  // when !ok: without the program's name; the lines of an invalid -a's list after the first
};

// Parses the arguments after the program's name with getopt_long: bundled
// short options, "--opt=value" and "--opt value", unambiguous prefixes of
// long options, "--" ending options, operands anywhere. Usage errors are
// worded as coreutils' checksum tools word them (an invalid -a as cksum's,
// its argument quoted with `quotes`). Not reentrant (getopt keeps global
// state).
ParsedOptions parseOptions(const std::vector<std::string>& args, Quotes quotes = Quotes::Ascii);

constexpr unsigned kMostJobs = 256;

// The --help text.
extern const char* const kHelp;

// Every long option's name, without the leading "--".
std::vector<std::string> longOptionNames();

}  // namespace crcsum
