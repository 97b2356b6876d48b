#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Digest.h"
#include "engine/EntryCheck.h"
#include "engine/ListTally.h"

// What checking one list says, in sha256sum -c's words, for every program
// that checks a list (velko-crc32sum -c prints it; the list window shows and
// copies it): a verdict line per listed file ("name: OK", "name: FAILED",
// "name: FAILED open or read"), unless the run is silent (status) or quiet
// (for a match); improperly formatted lines counted, named only when warned
// of, failing the check only under the strict rule; a listed file that does
// not exist passed over when missing ones are ignored; the WARNING lines at
// the end; whether the list passed. The counting is the tally's (ListTally).
class CheckWords {
public:
    struct Settings {
        ListTally::Rules rules;
        bool status = false;  // nothing said but the messages of failures to read the list
        bool quiet = false;   // no line for a file that matches
        bool warn = false;    // each improperly formatted line named
        // The algorithm asked for (velko-crc32sum -a); an improperly
        // formatted line is named a line of its kind (a CRC32 line without).
        std::optional<DigestAlgorithm> digest;
        // What the list's signature turned out to be: after a BAD one, or
        // with the requireSignature rule after any but a good one, no listed
        // file is read, and none passes.
        bool signatureGood = false;
        bool signatureBad = false;
    };

    // shownList: the list's name as messages quote it (quoteName).
    CheckWords(const Settings& settings, std::string shownList);

    // Whether a list under these settings is one whose listed files are not
    // read at all (each is distrusted()).
    static bool distrusts(const Settings& settings);

    // What one line of the list makes a run say: a message (without a
    // program's name), then a line of the report (with its line break);
    // either may be empty.
    struct Said {
        std::string error;
        std::string line;
    };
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
    // Any of the above by an entry's result (EntryCheck.h): algorithm is the
    // unavailable one, problem the words of a file not read.
    Said entry(std::string_view name, EntryStatus status, std::optional<DigestAlgorithm> algorithm,
               std::string_view problem);

    // Counts an entry's result (or an improperly formatted line) as the
    // functions above count it, without their words.
    void count(EntryStatus status);
    void countMalformed();

    // After the last line: the warnings (each without a program's name), and
    // whether the list passed.
    struct End {
        std::vector<std::string> warnings;
        bool passed = false;
    };
    End end() const;

    const ListTally& tally() const { return tally_; }

private:
    Settings settings_;
    std::string shownList_;
    bool distrusted_;
    ListTally tally_;
};

// Said of a digest this system's library does not compute (on Windows, CNG
// has no SHA-224 and no BLAKE2b, and SHA-3 only on recent versions).
std::string notAvailable(DigestAlgorithm algorithm);
