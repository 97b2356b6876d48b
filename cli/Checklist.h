#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ChecksumLines.h"
#include "engine/Digest.h"

// Reading a checksum list: SFV ("name crc", ";" comments), the lines of this
// tool and of the usual digest tools ("checksum  name", "#" comments) and
// BSD-style lines ("CRC32 (name) = crc", "SHA256 (name) = digest"), the last
// two escaped as NameEscape.h describes. A list may mix algorithms line by
// line.
namespace crcsum {

// Fills up to `size` bytes at `into`; returns the count, 0 at the end, or
// -errno on failure (EINTR is the source's own business).
using ReadFn = std::function<long(char* into, std::size_t size)>;

// Splits a byte stream into lines without ever holding more than one line
// (plus one read) in memory, so an endless source without line breaks fails
// instead of growing.
class LineReader {
public:
    // Longest line accepted, without its "\n": far above any path a system
    // can open (PATH_MAX is 4096), so only a file that is not a list hits it.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    enum class Status { Line, End, TooLong, Error };

    explicit LineReader(ReadFn read);

    // The next line, without its "\n". After TooLong or Error the reader
    // stays in that state.
    Status next(std::string& line);
    int error() const { return error_; }  // errno after Error

private:
    static constexpr std::size_t kChunk = 16 * 1024;

    ReadFn read_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    Status stuck_ = Status::Line;  // TooLong or Error once reached
    int error_ = 0;
};

enum class ListFormat { Unknown, Plain, Sfv, Tag };

struct ListEntry {
    std::string name;  // unescaped; may hold any byte but NUL
    std::string crc;   // upper-case hex: 8 digits (CRC-32) or as many as a digest has (32 to 128)
    ListFormat format = ListFormat::Unknown;
    std::optional<DigestAlgorithm> digest;  // the digest a BSD-style tag names; nothing for CRC32 and untagged lines
};

// The algorithms that may check an entry, most likely first; none for a
// CRC-32. The one its tag names; else by the number of digits (8 CRC-32,
// 32 MD5, 40 SHA-1, 56 SHA-224, 96 SHA-384), and where several algorithms
// make that many (64, 128) the preferred one alone if it is one of them,
// else all of them, the one sha256sum or sha512sum writes such lines with
// first (SHA-256, SHA-512).
std::vector<DigestAlgorithm> entryDigests(const ListEntry& entry, std::optional<DigestAlgorithm> preferred);

// Reads one line at a time, as coreutils' sha256sum -c reads a list
// (ChecksumLineReader), with SFV lines besides. Holds the format the list
// has shown so far, which settles the rare line that fits two formats
// ("12345678 abcdef01" is a file "abcdef01" in the one-blank form of the
// usual tools, a file "12345678" in SFV). Until a list has shown its format,
// such a line is read in the usual tools' forms.
class LineParser {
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

// A list from start to end: lines, the byte-order mark, numbering.
class ChecklistReader {
public:
    enum class Kind { Entry, Malformed, TooLong, ReadError, End };
    struct Event {
        Kind kind = Kind::End;
        std::size_t line = 0;  // 1-based number of the line concerned
        ListEntry entry;       // when Entry
        std::string problem;   // when TooLong or ReadError
        int error = 0;         // errno when ReadError
    };

    explicit ChecklistReader(ReadFn read) : lines_(std::move(read)) {}

    // The next entry or problem; Skip lines are passed over. After TooLong,
    // ReadError or End the list is finished.
    Event next();

private:
    LineReader lines_;
    LineParser parser_;
    std::size_t lineNumber_ = 0;
    std::string line_;
};

// A ReadFn over bytes in memory (tests and fuzzing).
ReadFn memorySource(std::string_view bytes);

}  // namespace crcsum
