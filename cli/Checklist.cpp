#include "cli/Checklist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/NameEscape.h"

namespace crcsum {

LineReader::LineReader(ReadFn read) : read_(std::move(read)), buffer_(kMaxLine + 1 + kChunk) {}

LineReader::Status LineReader::next(std::string& line) {
    if (stuck_ != Status::Line) return stuck_;
    for (;;) {
        const char* const from = buffer_.data() + begin_;
        const char* const to = buffer_.data() + end_;
        if (const char* nl = std::find(from, to, '\n'); nl != to) {
            if (static_cast<std::size_t>(nl - from) > kMaxLine) return stuck_ = Status::TooLong;
            line.assign(from, nl);
            begin_ += static_cast<std::size_t>(nl - from) + 1;
            return Status::Line;
        }
        if (end_ - begin_ > kMaxLine) return stuck_ = Status::TooLong;
        if (atEnd_) {
            if (begin_ == end_) return Status::End;
            line.assign(from, to);  // a last line without its "\n"
            begin_ = end_;
            return Status::Line;
        }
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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isHex8(std::string_view s) { return s.size() == 8 && std::all_of(s.begin(), s.end(), isHexDigit); }

// A CRC-32's 8 digits, or as many as some digest has.
bool isChecksum(std::string_view s) { return isHex8(s) || !longChecksumCandidates(s).empty(); }

std::string upper(std::string_view hex) {
    std::string s(hex);
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Fields {
    std::string_view name;
    std::string_view crc;
    std::optional<DigestAlgorithm> digest = {};  // the digest a tag names
};

// "TAG (name) = checksum": TAG is CRC32 or a digest's tag ("SHA256",
// "BLAKE2b"), and the checksum has as many digits as that algorithm makes.
// The name may hold ") = ", so the checksum is taken from the end.
std::optional<Fields> tagFields(std::string_view s) {
    constexpr std::string_view open = " (";
    constexpr std::string_view mid = ") = ";
    const std::size_t tagEnd = s.find(open);
    if (tagEnd == std::string_view::npos) return std::nullopt;
    const std::string_view tag = s.substr(0, tagEnd);
    std::optional<DigestAlgorithm> digest;
    std::size_t digits = 8;
    if (tag != "CRC32") {
        digest = digestByTag(tag);
        if (!digest) return std::nullopt;
        digits = digestHexLength(*digest);
    }
    const std::size_t nameStart = tagEnd + open.size();
    if (s.size() < nameStart + 1 + mid.size() + digits) return std::nullopt;
    const std::string_view crc = s.substr(s.size() - digits);
    if (!std::all_of(crc.begin(), crc.end(), isHexDigit) || s.substr(s.size() - digits - mid.size(), mid.size()) != mid)
        return std::nullopt;
    return Fields{s.substr(nameStart, s.size() - nameStart - mid.size() - digits), crc, digest};
}

// "checksum  name", also "checksum *name" (the binary-mode mark of the usual
// tools); the checksum has 8 digits or as many as a digest has.
std::optional<Fields> plainFields(std::string_view s) {
    const std::size_t digits = static_cast<std::size_t>(std::find_if_not(s.begin(), s.end(), isHexDigit) - s.begin());
    if (!isChecksum(s.substr(0, digits)) || s.size() < digits + 3 || s[digits] != ' ' ||
        (s[digits + 1] != ' ' && s[digits + 1] != '*'))
        return std::nullopt;
    return Fields{s.substr(digits + 2), s.substr(0, digits)};
}

// "name crc": the checksum is the last field, so names may hold blanks
std::optional<Fields> sfvFields(std::string_view s) {
    std::size_t first = 0;
    while (first < s.size() && isBlank(s[first])) ++first;
    std::size_t last = s.size();
    while (last > first && isBlank(s[last - 1])) --last;
    std::size_t split = last;
    while (split > first && !isBlank(s[split - 1])) --split;
    std::size_t nameEnd = split;
    while (nameEnd > first && isBlank(s[nameEnd - 1])) --nameEnd;
    if (nameEnd == first || nameEnd == split) return std::nullopt;
    const std::string_view crc = s.substr(split, last - split);
    if (!isHex8(crc)) return std::nullopt;
    return Fields{s.substr(first, nameEnd - first), crc};
}

const char* const kExpected =
    "improperly formatted line (expected \"checksum  name\", \"name crc\" or \"TAG (name) = checksum\" with a "
    "CRC-32 or a digest of MD5, SHA-1, SHA-2, SHA-3 or BLAKE2b)";

}  // namespace

LineParser::Result LineParser::parse(std::string_view line) {
    Result r;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto content = std::find_if_not(line.begin(), line.end(), isBlank);
    if (content == line.end() || *content == ';') return r;  // blank line or SFV comment

    r.kind = Kind::Malformed;
    if (line.find('\0') != std::string_view::npos) {
        r.problem = "the line holds a NUL byte, which no file name can hold";
        return r;
    }

    // This tool's own formats, escaped when the line starts with "\".
    const bool escaped = line.front() == '\\';
    const std::string_view body = escaped ? line.substr(1) : line;
    std::optional<Fields> own = tagFields(body);
    ListFormat ownFormat = ListFormat::Tag;
    if (!own) {
        own = plainFields(body);
        ownFormat = ListFormat::Plain;
    }
    // An SFV name is taken as it stands (SFV has no escapes).
    const std::optional<Fields> sfv = sfvFields(line);

    const bool takeSfv = sfv && (!own || settled_ == ListFormat::Sfv);
    if (takeSfv) {
        r.entry.name = std::string(sfv->name);
        r.entry.crc = upper(sfv->crc);
        r.entry.format = ListFormat::Sfv;
    } else if (own) {
        if (own->name.empty()) {
            r.problem = kExpected;
            return r;
        }
        if (escaped) {
            std::optional<std::string> name = unescapeName(own->name);
            if (!name) {
                r.problem = "bad escape in the name (only \\\\, \\n and \\r are known)";
                return r;
            }
            r.entry.name = std::move(*name);
        } else {
            r.entry.name = std::string(own->name);
        }
        r.entry.crc = upper(own->crc);
        r.entry.digest = own->digest;
        r.entry.format = ownFormat;
    } else {
        r.problem = kExpected;
        return r;
    }
    // Only a line that fits a single format tells what the list is.
    if (settled_ == ListFormat::Unknown && !(own && sfv)) settled_ = r.entry.format;
    r.kind = Kind::Entry;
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
        if (r.kind == LineParser::Kind::Skip) continue;
        if (r.kind == LineParser::Kind::Malformed) {
            e.kind = Kind::Malformed;
            e.problem = std::move(r.problem);
            return e;
        }
        e.kind = Kind::Entry;
        e.entry = std::move(r.entry);
        return e;
    }
}

std::optional<DigestAlgorithm> entryDigest(const ListEntry& entry, std::optional<DigestAlgorithm> preferred) {
    if (entry.digest) return entry.digest;
    const std::span<const DigestAlgorithm> candidates = longChecksumCandidates(entry.crc);
    if (candidates.empty()) return std::nullopt;  // 8 digits: a CRC-32
    if (preferred && std::find(candidates.begin(), candidates.end(), *preferred) != candidates.end()) return preferred;
    return candidates.front();
}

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
