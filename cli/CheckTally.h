#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "engine/CheckWords.h"
#include "engine/Digest.h"
#include "signature/Trust.h"

namespace crcsum {

// What checking one list says and decides, from what its lines turned out
// to be, as sha256sum -c: a verdict line per listed file ("name: OK",
// "name: FAILED", "name: FAILED open or read"), unless --status (or --quiet,
// for a match); improperly formatted lines counted and named only with
// --warn, failing the check only with --strict; a listed file that does not
// exist passed over with --ignore-missing; the WARNING lines at the end; the
// exit status. Kept apart from reading files, so that every rule can be
// tried case by case; the counting, the pass or fail and the words are the
// checking core's (CheckWords, over ListTally), which the list window says
// too; the options and the exit status are the tool's.
class CheckTally {
public:
    // shownList: the list's name as messages quote it; signature: what the
    // list's signature turned out to be (after a BAD one, or with
    // --require-signature after any but a good one, no listed file is read,
    // and none passes).
    CheckTally(const Options& o, std::string shownList, signature::Trust signature);

    // Whether, under these options, a list whose signature turned out so is
    // one whose listed files are not read at all (each is distrusted()).
    static bool distrusts(const Options& o, signature::Trust signature);

    // What one line of the list makes the run say: a message on standard
    // error (without the program's name), then a line on standard output
    // (with its line break); either may be empty.
    using Said = CheckWords::Said;
    // A line that is no checksum line (line: its number, from 1).
    Said malformed(std::size_t line);
    // A listed file whose only algorithms this system does not compute.
    Said unavailable(std::string_view name, DigestAlgorithm algorithm);
    // A listed file not read because of the list's signature (distrusts()).
    Said distrusted(std::string_view name);
    // A listed file read: whether its checksum is the listed one.
    Said checked(std::string_view name, bool match);
    // A listed file that could not be read; missing: it does not exist.
    Said unreadable(std::string_view name, std::string_view description, bool missing);

    // After the last line: what is said on standard error (each without the
    // program's name), and the exit status (0 or 1).
    struct End {
        std::vector<std::string> warnings;
        int status = 0;
    };
    End end() const;

private:
    CheckWords words_;
};

// The checking core's settings for these options and this signature.
CheckWords::Settings checkSettings(const Options& o, signature::Trust signature);

}  // namespace crcsum
