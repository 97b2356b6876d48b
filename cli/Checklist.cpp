/*
 * Turns the bytes of a checksum list into numbered entries and problems. ChecklistReader pulls
 * each line from LineReader and hands it to LineParser, which tries it both as SFV and in the
 * usual tools' forms. The parser remembers the first format a line shows beyond doubt and uses it
 * for later ambiguous lines, so one parser must see the lines in list order. For an entry,
 * entryDigests then narrows down the algorithms by tag, digit count and preference.
 */
#include "cli/Checklist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "common/AsciiCase.h"
#include "engine/ChecksumLines.h"

namespace crcsum {

LineReader::LineReader(ReadFn read) : read_(std::move(read)), buffer_(kMaxLine + 1 + kChunk) {}

LineReader::Status LineReader::next(std::string& line) {
    // Status::Line here means that nothing has failed yet; after a failure the source is not read
    // again.
    if (stuck_ != Status::Line) return stuck_;
    for (;;) {
        const char* const from = buffer_.data() + begin_;
        const char* const to = buffer_.data() + end_;
        if (const char* nl = std::find(from, to, '\n'); nl != to) {
            // The buffer holds more than kMaxLine bytes, so a break can turn up too far along:
            // 65536 bytes before it pass, 65537 do not.
            if (static_cast<std::size_t>(nl - from) > kMaxLine) return stuck_ = Status::TooLong;
            line.assign(from, nl);
            begin_ += static_cast<std::size_t>(nl - from) + 1;
            return Status::Line;
        }
        // Tested before atEnd_, so that a last line without a break has the same limit.
        if (end_ - begin_ > kMaxLine) return stuck_ = Status::TooLong;
        if (atEnd_) {
            // Not kept in stuck_: atEnd_ stays set and nothing is left, so later calls end here
            // too. A list ending in a line break gives no extra empty line.
            if (begin_ == end_) return Status::End;
            line.assign(from, to);  // a last line without its "\n"
            begin_ = end_;
            return Status::Line;
        }
        // Moves the unfinished line to the front. Without this the room could shrink to nothing,
        // and a read of 0 bytes would pass for the end of the list.
        if (begin_ > 0) {
            std::memmove(buffer_.data(), from, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        // At most kMaxLine bytes are held here, so at least kChunk bytes of
        // room are left.
        const long got = read_(buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            error_ = static_cast<int>(-got);
            return stuck_ = Status::Error;
        }
        if (got == 0)
            atEnd_ = true;
        else
            end_ += static_cast<std::size_t>(got);
    }
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LineParser::Result LineParser::parse(std::string_view line) {
    Result r;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Looked at before the NUL test, so a comment holding a NUL is skipped, not malformed.
    const auto content = std::find_if_not(line.begin(), line.end(), isBlank);
    if (content != line.end() && *content == ';') return r;  // an SFV comment

    if (line.find('\0') != std::string_view::npos) {
        r.kind = Kind::Malformed;
        return r;
    }
    // The lines of this tool and of the usual digest tools.
    const ChecksumLineReader::Result own = lines_.read(line);
    if (own.kind == ChecksumLineReader::Kind::Blank || own.kind == ChecksumLineReader::Kind::Comment) return r;
    const bool isOwn = own.kind == ChecksumLineReader::Kind::Checksum;
    // An SFV name is taken as it stands (SFV has no escapes).
    const std::optional<SfvLine> sfv = parseSfvLine(line);

    r.kind = Kind::Entry;
    // A line that fits both forms is SFV only once the list has settled on SFV: "12345678
    // abcdef01" then gives the CRC ABCDEF01, otherwise 12345678.
    if (sfv && (!isOwn || settled_ == ListFormat::Sfv)) {
        r.entry.name = std::string(sfv->name);
        r.entry.crc = ascii::upper(sfv->digits);
        r.entry.format = ListFormat::Sfv;
    } else if (isOwn) {
        r.entry.name = own.line.name;
        r.entry.crc = ascii::upper(own.line.digits);
        r.entry.digest = own.line.tagged;
        r.entry.format = own.line.form == ChecksumLine::Form::Tagged ? ListFormat::Tag : ListFormat::Plain;
    } else {
        r.kind = Kind::Malformed;
        return r;
    }
    // Only a line that fits a single format tells what the list is.
    if (settled_ == ListFormat::Unknown && !(isOwn && sfv)) settled_ = r.entry.format;
    return r;
}

ChecklistReader::Event ChecklistReader::next() {
    for (;;) {
        Event e;
        const LineReader::Status status = lines_.next(line_);
        e.line = lineNumber_ + 1;
        switch (status) {
            case LineReader::Status::End: e.kind = Kind::End; return e;
            case LineReader::Status::TooLong:
                e.kind = Kind::TooLong;
                e.problem = "line longer than " + std::to_string(LineReader::kMaxLine) +
                            " bytes; this is not a checksum list, the rest of it is not read";
                return e;
            case LineReader::Status::Error:
                e.kind = Kind::ReadError;
                e.error = lines_.error();
                e.problem = std::strerror(e.error);
                return e;
            case LineReader::Status::Line: break;
        }
        ++lineNumber_;
        std::string_view text = line_;
        // A byte-order mark some editors put at the start of a UTF-8 file.
        if (lineNumber_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        LineParser::Result r = parser_.parse(text);
        // Already counted, so skipped lines keep later numbers true to the list.
        if (r.kind == LineParser::Kind::Skip) continue;
        if (r.kind == LineParser::Kind::Malformed) {
            e.kind = Kind::Malformed;
            return e;
        }
        e.kind = Kind::Entry;
        e.entry = std::move(r.entry);
        return e;
    }
}

std::vector<DigestAlgorithm> entryDigests(const ListEntry& entry, std::optional<DigestAlgorithm> preferred) {
    if (entry.digest) return {*entry.digest};
    const std::span<const DigestAlgorithm> candidates = digestsOfLength(entry.crc.size());
    if (candidates.empty()) return {};  // 8 digits: a CRC-32
    // A preference that does not make this many digits is ignored, not an error.
    if (preferred && std::find(candidates.begin(), candidates.end(), *preferred) != candidates.end())
        return {*preferred};
    return {candidates.begin(), candidates.end()};
}

// The position is shared by all copies of the returned function. The bytes are not copied and must
// outlive it.
ReadFn memorySource(std::string_view bytes) {
    auto left = std::make_shared<std::string_view>(bytes);
    return [left](char* into, std::size_t size) -> long {
        const std::size_t n = std::min(size, left->size());
        if (n == 0) return 0;
        std::memcpy(into, left->data(), n);
        left->remove_prefix(n);
        return static_cast<long>(n);
    };
}

}  // namespace crcsum
