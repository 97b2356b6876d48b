/*
 * Turns one line of list text into a file name and its checksum digits, without hashing anything.
 * ListLineParser::parse hands each line both to ChecksumLineReader::read and to parseSfvLine, then
 * picks between the two results. Two things are remembered between lines, the spacing of untagged
 * lines and the format the list has shown, and each stays as first set. So a list's lines must go
 * in order through one parser, and another list needs a new one.
 */
#include "engine/ChecksumLines.h"

#include <algorithm>

#include "common/AsciiCase.h"

namespace {

// A "\r" is no blank here, unlike in withoutBlanksAround: left at the end of an untagged line it
// would become part of the name, so parse drops it first.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The number of digits a list line's tag asks for, and its digest (none
// for CRC32); nothing when the word is no tag.
struct Tag {
    std::optional<DigestAlgorithm> digest;
    std::size_t digits;
};
// Nothing at two levels: an empty result means the word is no tag, while a Tag with an empty
// digest means CRC32.
std::optional<Tag> listTag(std::string_view word) {
    if (word == "CRC32") return Tag{std::nullopt, 8};
    if (const auto digest = digestByTag(word)) return Tag{digest, digestHexLength(*digest)};
    return std::nullopt;
}

bool validUntaggedLength(std::size_t n) { return n == 8 || !digestsOfLength(n).empty(); }

// "(name) = HASH" after a tag, the name up to the last ")", blanks around
// "=" as coreutils allows them; nothing after the digits.
bool readTagged(std::string_view rest, const Tag& tag, bool escaped, ChecksumLine& out) {
    if (rest.empty() || rest.front() != '(') return false;
    rest.remove_prefix(1);
    // The last ")" ends the name, so names may hold their own: "CRC32 (a (1).txt) = 12345678"
    // names "a (1).txt". Position 0 would be an empty name.
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos || close == 0) return false;
    std::string_view name = rest.substr(0, close);
    std::string_view after = rest.substr(close + 1);
    while (!after.empty() && isBlank(after.front())) after.remove_prefix(1);
    if (after.empty() || after.front() != '=') return false;
    after.remove_prefix(1);
    while (!after.empty() && isBlank(after.front())) after.remove_prefix(1);
    // The exact length also refuses anything after the digits, blanks included. out is written
    // only past this point and the unescaping, so a refused line leaves it untouched.
    if (after.size() != tag.digits || !isHexText(after)) return false;
    if (escaped) {
        std::optional<std::string> unescaped = unescapeListedName(name);
        if (!unescaped) return false;
        out.name = std::move(*unescaped);
    } else {
        out.name = std::string(name);
    }
    out.form = ChecksumLine::Form::Tagged;
    out.digits = std::string(after);
    out.crc32 = !tag.digest;
    out.tagged = tag.digest;
    return true;
}

}  // namespace

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view withoutBlanksAround(std::string_view s) {
    const auto around = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && around(s.front())) s.remove_prefix(1);
    while (!s.empty() && around(s.back())) s.remove_suffix(1);
    return s;
}

bool isHexText(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isHexDigit); }

std::optional<std::string> unescapeListedName(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the name escapes
        // nothing and spoils the whole name.
        if (++i == escaped.size()) return std::nullopt;
        switch (escaped[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

ChecksumLineReader::Result ChecksumLineReader::read(std::string_view line) {
    Result r;
    if (line.empty()) return r;
    if (line.front() == '#') {
        r.kind = Kind::Comment;
        return r;
    }
    // Set ahead of the checks, so that each early return below reports an improperly formatted
    // line.
    r.kind = Kind::Malformed;
    std::string_view s = line;
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    const bool escaped = !s.empty() && s.front() == '\\';
    if (escaped) s.remove_prefix(1);

    // A tag word, then at most one blank before "(".
    const std::size_t tagEnd = static_cast<std::size_t>(std::find_if_not(s.begin(), s.end(), isTagChar) - s.begin());
    if (const std::optional<Tag> tag = listTag(s.substr(0, tagEnd))) {
        std::string_view rest = s.substr(tagEnd);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (readTagged(rest, *tag, escaped, r.line)) r.kind = Kind::Checksum;
        // A line that starts with a tag word is not tried as an untagged one when the rest of it
        // does not fit.
        return r;
    }

    const std::size_t digits = static_cast<std::size_t>(std::find_if_not(s.begin(), s.end(), isHexDigit) - s.begin());
    // The size is compared before s[digits] is read, which would otherwise lie past the end.
    if (!validUntaggedLength(digits) || digits == s.size() || !isBlank(s[digits])) return r;
    std::string_view rest = s.substr(digits + 1);
    if (rest.empty()) return r;
    std::string_view name = rest;
    // A single character cannot be both a mark and a name, so it is the name. In a list already
    // settled on one blank, neither branch runs and the second blank stays: "12345678  a" names "
    // a".
    if (rest.size() == 1 || (rest.front() != ' ' && rest.front() != '*')) {
        if (spacing_ == Spacing::Two) return r;
        spacing_ = Spacing::One;
    } else if (spacing_ != Spacing::One) {
        spacing_ = Spacing::Two;
        name.remove_prefix(1);
    }
    if (name.empty()) return r;
    if (escaped) {
        std::optional<std::string> unescaped = unescapeListedName(name);
        if (!unescaped) return r;
        r.line.name = std::move(*unescaped);
    } else {
        r.line.name = std::string(name);
    }
    r.line.form = ChecksumLine::Form::Untagged;
    r.line.digits = std::string(s.substr(0, digits));
    r.line.crc32 = digits == 8;
    r.kind = Kind::Checksum;
    return r;
}

// Works from the end, as the name may hold blanks: in "my file.txt 12345678" split stops at 12 and
// nameEnd at 11. The result's views point into s and last no longer than its text.
std::optional<SfvLine> parseSfvLine(std::string_view s) {
    std::size_t first = 0;
    while (first < s.size() && isBlank(s[first])) ++first;
    std::size_t last = s.size();
    while (last > first && isBlank(s[last - 1])) --last;
    std::size_t split = last;
    while (split > first && !isBlank(s[split - 1])) --split;
    std::size_t nameEnd = split;
    while (nameEnd > first && isBlank(s[nameEnd - 1])) --nameEnd;
    // A line of one word, or of none, leaves split and nameEnd at first.
    if (nameEnd == first || nameEnd == split) return std::nullopt;
    const std::string_view crc = s.substr(split, last - split);
    if (crc.size() != 8 || !isHexText(crc)) return std::nullopt;
    return SfvLine{s.substr(first, nameEnd - first), crc};
}

ListLineParser::Result ListLineParser::parse(std::string_view line) {
    Result r;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
    // The settled format decides only lines that fit both readings. After "a.txt 12345678", which
    // fits SFV alone, "12345678 abcdef01" names "12345678"; before it, "abcdef01". A line such as
    // "CRC32 (a) = 12345678" fits both too, with "CRC32 (a) =" as its SFV name, so it settles
    // nothing.
    if (sfv && (!isOwn || settled_ == ListFormat::Sfv)) {
        r.entry.name = std::string(sfv->name);
        r.entry.digits = std::string(sfv->digits);
        r.entry.format = ListFormat::Sfv;
    } else if (isOwn) {
        r.entry.name = own.line.name;
        r.entry.digits = own.line.digits;
        r.entry.tagged = own.line.tagged;
        r.entry.format = own.line.form == ChecksumLine::Form::Tagged ? ListFormat::Tag : ListFormat::Plain;
    } else {
        r.kind = Kind::Malformed;
        return r;
    }
    // Only a line that fits a single format tells what the list is.
    if (settled_ == ListFormat::Unknown && !(isOwn && sfv)) settled_ = r.entry.format;
    return r;
}
