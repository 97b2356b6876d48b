#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ChecksumLines.h"

// A whole checksum list read from its bytes, the one way every program here
// reads one (the list beside a file, a pasted text, velko-crc32sum -c): its
// lines split without holding more than one in memory, a UTF-8 byte-order
// mark at its start passed over, "\r\n" or "\n" line ends, and of a list
// that holds a clear-signed block only that block's signed text, whatever
// the signature's verdict: text before or after it, and a second block, are
// never read as checksums.

// Fills up to `size` bytes at `into`; returns the count, 0 at the end, or
// -errno on failure (EINTR is the source's own business).
using ListSource = std::function<long(char* into, std::size_t size)>;

// A source over bytes in memory, which must outlive it.
ListSource memoryListSource(std::string_view bytes);

// Splits a byte stream into lines without ever holding more than one line
// (plus one read) in memory, so an endless source without line breaks fails
// instead of growing.
class ListLineSplitter {
public:
    // Longest line accepted, without its "\n": far above any path a system
    // can open (PATH_MAX is 4096), so only a file that is not a list hits it.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    enum class Status { Line, End, TooLong, Error };

    explicit ListLineSplitter(ListSource read);

    // The next line, without its "\n". After TooLong or Error the splitter
    // stays in that state.
    Status next(std::string& line);
    int error() const { return error_; }  // errno after Error

private:
    static constexpr std::size_t kChunk = 16 * 1024;

    ListSource read_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    Status stuck_ = Status::Line;  // TooLong or Error once reached
    int error_ = 0;
};

// Whether a list is read whole or as its clear-signed block alone.
enum class ListShape {
    Plain,        // every line is a list line
    ClearSigned,  // only the first clear-signed block's signed text counts
};

// The armor line that opens a clear-signed block, blanks around it allowed.
bool isClearSignedHeader(std::string_view line);
// The shape of a list whose bytes are all at hand: ClearSigned when any of
// its lines opens a clear-signed block.
ListShape shapeOf(std::string_view bytes);

// The lines of a list that count, with their numbers in the list (from 1).
// Of a ClearSigned list: the signed text of its first block, dash-escaping
// undone and blanks at line ends dropped (the signature covers each line
// without them); its armor, its signature and every line outside the block
// are passed over, the non-blank ones counted. Of a Plain list every line,
// until one opens a clear-signed block: a list read as it came, whose
// checksum lines were already answered, cannot be taken as signed from
// there on, so it ends with SignedBlockLate.
class ListText {
public:
    enum class Kind { Line, End, TooLong, ReadError, SignedBlockLate };
    struct Event {
        Kind kind = Kind::End;
        std::size_t line = 0;   // the line's number (TooLong, ReadError: of the line concerned)
        std::string_view text;  // Line: valid until the next call
        int error = 0;          // ReadError: errno
    };

    ListText(ListSource source, ListShape shape);
    // After anything but Line the list is finished.
    Event next();
    // Non-blank lines of a ClearSigned list outside its signed text, so far.
    std::size_t outsideLines() const { return outside_; }

private:
    enum class State { Before, Header, Signed, Signature, After };

    ListLineSplitter lines_;
    ListShape shape_;
    State state_ = State::Before;
    std::size_t number_ = 0;
    std::size_t outside_ = 0;
    std::string line_;
};

// A list read as checksum entries: ListText's lines through ListLineParser.
class ChecksumListReader {
public:
    enum class Kind { Entry, Malformed, TooLong, ReadError, SignedBlockLate, End };
    struct Event {
        Kind kind = Kind::End;
        std::size_t line = 0;  // 1-based number of the line concerned
        ListEntry entry;       // when Entry
        std::string problem;   // TooLong, ReadError, SignedBlockLate: in words
        int error = 0;         // errno when ReadError
    };

    ChecksumListReader(ListSource source, ListShape shape) : text_(std::move(source), shape) {}

    // The next entry or problem; blank and comment lines are passed over.
    // After anything but Entry and Malformed the list is finished.
    Event next();
    std::size_t outsideLines() const { return text_.outsideLines(); }

private:
    ListText text_;
    ListLineParser parser_;
};

// Words for the lines a clear-signed list holds outside its signed text
// ("2 lines outside the signed text were not read"); empty for none.
std::string outsideWords(std::size_t lines);

// The start of a list read as it comes (a pipe, a terminal), up to the line
// that tells its shape: a checksum line (Plain) or the armor line of a
// clear-signed block (ClearSigned). Blank, comment and improperly formatted
// lines before it tell nothing. Reads whole lines only, so a person typing
// a list is answered after each line, and stops after about `limit` bytes
// (Plain then).
struct ListPrelude {
    ListShape shape = ListShape::Plain;
    std::string taken;   // every byte read, to be read again before the rest
    bool ended = false;  // the source reached its end
    long error = 0;      // the source's -errno, in its place after `taken`
};
ListPrelude readListPrelude(const ListSource& source, std::size_t limit);

// The shape of a list that can be read again from its start (a regular
// file), from its first `limit` bytes: ClearSigned when one of their lines
// opens a clear-signed block.
ListShape scanListShape(const ListSource& source, std::size_t limit);

// A source that gives `first` and then what `rest` gives (nothing: the end).
ListSource chainedListSource(std::string first, ListSource rest);

// Whether the text a verifier wrote out as what a signature covers, read
// as a plain list, holds the same lines, word for word and in order, as
// `list` read in its shape (blank lines and the blanks at line ends aside,
// which a signature does not cover): then what was verified is what is
// read, by whatever rule reads it.
bool readsTheSame(std::string_view signedText, std::string_view list, ListShape shape);
