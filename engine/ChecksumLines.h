#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Digest.h"

// Published checksums as text, line by line: the lines of the lists the usual
// tools write (sha256sum, b2sum, md5sum, BSD-style and OpenSSL tag lines,
// SFV). Plain text rules, no hashing; the window and the command line read
// every list through these same rules (ChecksumList.h reads whole lists).

bool isHexDigit(char c);
// Text without the blanks, tabs and carriage returns around it.
std::string_view withoutBlanksAround(std::string_view text);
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

// How a list's lines are written.
enum class ListFormat { Unknown, Plain, Sfv, Tag };

// One checksum a list gives for one name.
struct ListEntry {
    std::string name;    // unescaped; may hold any byte but NUL
    std::string digits;  // as written: 8 (a CRC-32) or as many as some digest makes (32 to 128)
    ListFormat format = ListFormat::Unknown;
    std::optional<DigestAlgorithm> tagged;  // the digest a tag names; nothing for CRC32 and untagged lines
    bool crc32() const { return !tagged && digits.size() == 8; }
};

// Reads a list's lines one at a time: the lines of this tool and of the usual
// digest tools as ChecksumLineReader reads them, SFV lines besides (";"
// comments). Holds the format the list has shown so far, which settles the
// rare line that fits two formats ("12345678 abcdef01" is a file "abcdef01"
// in the one-blank form of the usual tools, a file "12345678" in SFV). Until
// a list has shown its format, such a line is read in the usual tools' forms.
// A line holding a NUL is improperly formatted: no name holds one.
class ListLineParser {
public:
    enum class Kind { Skip, Entry, Malformed };
    struct Result {
        Kind kind = Kind::Skip;
        ListEntry entry;  // when Entry
    };

    // `line` without its "\n"; a trailing "\r" is dropped.
    Result parse(std::string_view line);
    ListFormat settled() const { return settled_; }

private:
    ChecksumLineReader lines_;
    ListFormat settled_ = ListFormat::Unknown;
};
