#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Digest.h"

// Published checksums as text: the lines of the lists the usual tools write
// (sha256sum, b2sum, md5sum, BSD-style and OpenSSL tag lines, SFV), and a
// checksum as a person copies it from a download page. Plain text rules, no
// hashing; the window and the command line read checksums through these
// same rules.

bool isHexDigit(char c);
// Non-empty and nothing but hex digits.
bool isHexText(std::string_view text);

// Undoes the escaping of a list line that starts with "\": "\\" is a
// backslash, "\n" and "\r" line breaks; nothing for any other escape.
std::optional<std::string> unescapeListedName(std::string_view escaped);

// One checksum line in the forms the usual tools write:
//   Untagged  "HASH  name", "HASH *name" (binary mark), and with a single
//             blank or tab "HASH name" (as BSD's md5 -r writes it)
//   Tagged    "TAG (name) = HASH", and OpenSSL's "TAG(name)= HASH"
// HASH has 8 digits (a CRC-32) or as many as some digest has.
struct ChecksumLine {
    enum class Form { Untagged, Tagged };
    Form form = Form::Untagged;
    std::string digits;                     // as written
    std::string name;                       // unescaped
    bool crc32 = false;                     // a CRC-32: 8 digits untagged, or the CRC32 tag
    std::optional<DigestAlgorithm> tagged;  // the digest a tag names
};

// Reads a list line by line as coreutils' sha256sum -c does: blanks before
// the line are skipped, a line starting with "#" is a comment, a leading "\"
// marks an escaped name, everything after the separator is the name
// (blanks included), and once a list has shown one way of writing untagged
// lines ("HASH  name" or "HASH name") a line written the other way is
// improperly formatted, as a name may start with a blank.
class ChecksumLineReader {
public:
    enum class Kind { Blank, Comment, Checksum, Malformed };
    struct Result {
        Kind kind = Kind::Blank;
        ChecksumLine line;  // when Checksum
    };

    // line without its "\n"; a "\r" before it is the caller's business.
    Result read(std::string_view line);

private:
    enum class Spacing { Unknown, Two, One };
    Spacing spacing_ = Spacing::Unknown;
};

// An SFV line: "name crc", the CRC-32's 8 digits last, blanks around the
// line ignored; nothing for any other line.
struct SfvLine {
    std::string_view name;
    std::string_view digits;
};
std::optional<SfvLine> parseSfvLine(std::string_view line);

// A checksum published for one file, read once from a text.
struct PublishedDigest {
    // Most likely first; exactly one when a tag names it; empty for a
    // CRC-32 (only read from lists that may hold one).
    std::vector<DigestAlgorithm> algorithms;
    std::string digits;    // as written
    std::string name;      // the name it was listed for; empty when none
    std::size_t line = 0;  // its 1-based line in the text
};

struct PublishedReading {
    enum class Kind {
        None,       // no checksum in any form read here
        Found,      // digest holds the checksum for the file
        NotListed,  // a list of checksums, none of them for the file
    };
    Kind kind = Kind::None;
    PublishedDigest digest;  // when Found
};

// A text a person pasted: read generously, never guessed. Blanks and line
// breaks around it are ignored; one line may be a bare long checksum
// (32 to 128 hex digits), a list line (above) or a labelled one
// ("sha256:HASH", "SHA-256: HASH", any common spelling of a tag). Several
// lines are a list: "#" comments, blank lines and other text are passed
// over, an OpenPGP clear-signed message is read inside its armor (its
// dash-escaped lines undone, its signature ignored), and the line whose
// name ends in fileName is taken (in another letter case only when none is
// spelled exactly so); a list whose lines name no file gives its longest
// checksum. Tags are read in any letter case here. A single checksum is taken whatever name it was listed
// for. CRC-32s are never read here: 8 digits keep their own rule.
PublishedReading readPastedChecksum(std::string_view text, std::string_view fileName);

// A list found beside a file: only the line that names exactly fileName
// (or "./" fileName) counts, in any list form including SFV and CRC32
// tags; a line naming a file elsewhere is never taken.
PublishedReading readListBeside(std::string_view text, std::string_view fileName);
