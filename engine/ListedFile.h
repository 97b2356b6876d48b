#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Digest.h"

// The checksum a text gives for one file, as the window reads it: a text a
// person pasted, or a list found beside the file. Both read the text through
// ChecksumList (a clear-signed text's signed part alone), and both follow one
// rule for a file named more than once: lines that agree are one checksum,
// lines whose checksums of the same kind differ make the text contradict
// itself, and no verdict comes from it. Two checksums are of the same kind
// when an algorithm could have made both (an untagged 64-digit line and a
// SHA3-256 tag, say): a list that might contradict itself is never green.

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
        None,           // no checksum in any form read here
        Found,          // digest holds the checksum for the file
        NotListed,      // a list of checksums, none of them for the file
        Contradictory,  // two lines for the file give different checksums of one kind
    };
    Kind kind = Kind::None;
    PublishedDigest digest;       // Found: the first line for the file; Contradictory: the earlier of the
                                  // first two lines that disagree
    PublishedDigest conflicting;  // Contradictory: the later of them
    // Non-blank lines of a clear-signed text outside its signed part, which
    // were not read.
    std::size_t outsideLines = 0;
};

// A text a person pasted: read generously, never guessed. Blanks and line
// breaks around it are ignored; one line may be a bare long checksum
// (32 to 128 hex digits), a list line (ChecksumLineReader) or a labelled
// one ("sha256:HASH", "SHA-256: HASH", any common spelling of a tag).
// Several lines are a list: "#" comments, blank lines and other text are
// passed over, and the lines whose names end in fileName are taken (in
// another letter case only when none is spelled exactly so); a list whose
// lines name no file gives its longest checksum. Tags are read in any letter
// case here. A single checksum is taken whatever name it was listed for.
// CRC-32s are never read here: 8 digits keep their own rule.
PublishedReading readPastedChecksum(std::string_view text, std::string_view fileName);

// A list found beside a file: only lines that name exactly fileName (or
// "./" fileName) count, in any list form including SFV and CRC32 tags, as
// velko-crc32sum -c reads them; a line naming a file elsewhere is never
// taken.
PublishedReading readListBeside(std::string_view text, std::string_view fileName);

// Whether two readings give the same checksum for the same file.
bool sameDigest(const PublishedDigest& a, const PublishedDigest& b);
