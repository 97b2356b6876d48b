#include "engine/ChecksumLines.h"

#include <algorithm>

#include "common/AsciiCase.h"

namespace {

// The algorithms a number of digits stands for, most likely first.
std::vector<DigestAlgorithm> likelyAlgorithms(std::size_t digits) {
    const std::span<const DigestAlgorithm> found = digestsOfLength(digits);
    return {found.begin(), found.end()};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool isTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The number of digits a list line's tag asks for, and its digest (none
// for CRC32); nothing when the word is no tag.
struct Tag {
    std::optional<DigestAlgorithm> digest;
    std::size_t digits;
};
std::optional<Tag> listTag(std::string_view word) {
    if (word == "CRC32") return Tag{std::nullopt, 8};
    if (const auto digest = digestByTag(word)) return Tag{digest, digestHexLength(*digest)};
    return std::nullopt;
}

bool validUntaggedLength(std::size_t n) { return n == 8 || !likelyAlgorithms(n).empty(); }

// "(name) = HASH" after a tag, the name up to the last ")", blanks around
// "=" as coreutils allows them; nothing after the digits.
bool readTagged(std::string_view rest, const Tag& tag, bool escaped, ChecksumLine& out) {
    if (rest.empty() || rest.front() != '(') return false;
    rest.remove_prefix(1);
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos || close == 0) return false;
    std::string_view name = rest.substr(0, close);
    std::string_view after = rest.substr(close + 1);
    while (!after.empty() && isBlank(after.front())) after.remove_prefix(1);
    if (after.empty() || after.front() != '=') return false;
    after.remove_prefix(1);
    while (!after.empty() && isBlank(after.front())) after.remove_prefix(1);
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

// How a label before a pasted checksum may spell an algorithm ("SHA-256",
// "sha256", "SHA256SUM", "Blake2b-512"), compared without case, "-", "_"
// or blanks.
std::optional<DigestAlgorithm> labelAlgorithm(std::string_view label) {
    std::string key;
    for (const char c : label)
        if (c != '-' && c != '_' && c != ' ') key += ascii::lower(c);
    if (key.size() > 3 && key.compare(key.size() - 3, 3, "sum") == 0) key.resize(key.size() - 3);
    // Other names of the same: "SHA2-256", "BLAKE2b-512", "b2".
    if (key.size() == 7 && key.compare(0, 4, "sha2") == 0) key.erase(3, 1);
    if (key == "blake2b512" || key == "b2") key = "blake2b";
    for (const DigestAlgorithm a : allDigestAlgorithms()) {
        std::string option(digestOptionName(a));
        std::erase(option, '-');
        if (option == key) return a;
    }
    return std::nullopt;
}

// "LABEL: HASH" or "LABEL=HASH" with a digest's name as the label.
std::optional<PublishedDigest> readLabelled(std::string_view line) {
    const std::size_t mark = line.find_first_of(":=");
    if (mark == std::string_view::npos) return std::nullopt;
    const std::optional<DigestAlgorithm> algorithm = labelAlgorithm(trimBlanks(line.substr(0, mark)));
    if (!algorithm) return std::nullopt;
    const std::string_view digits = trimBlanks(line.substr(mark + 1));
    if (digits.size() != digestHexLength(*algorithm) || !isHexText(digits)) return std::nullopt;
    return PublishedDigest{{*algorithm}, std::string(digits), {}, 0};
}

// A checksum line as a published value; CRC-32s only when asked for.
std::optional<PublishedDigest> fromLine(const ChecksumLine& line, bool crc32) {
    PublishedDigest d;
    d.digits = line.digits;
    d.name = line.name;
    if (line.crc32) {
        if (!crc32) return std::nullopt;
    } else if (line.tagged) {
        d.algorithms = {*line.tagged};
    } else {
        d.algorithms = likelyAlgorithms(line.digits.size());
    }
    return d;
}

// Where the lines of a clear-signed message stand: its header, its signed
// text, its signature; or outside any armor.
class Armor {
public:
    // The line as it is to be read, or nothing when it is armor.
    std::optional<std::string_view> content(std::string_view line) {
        const std::string_view bare = trimBlanks(line);
        switch (state_) {
            case State::Outside:
                if (bare == "-----BEGIN PGP SIGNED MESSAGE-----")
                    state_ = State::Header;
                else if (bare == "-----BEGIN PGP SIGNATURE-----")
                    state_ = State::Signature;
                else
                    return line;
                return std::nullopt;
            case State::Header:
                if (bare.empty()) state_ = State::Signed;
                return std::nullopt;
            case State::Signed:
                if (bare == "-----BEGIN PGP SIGNATURE-----") {
                    state_ = State::Signature;
                    return std::nullopt;
                }
                // Dash-escaped: a signed line that starts with "-".
                if (line.substr(0, 2) == "- ") line.remove_prefix(2);
                return line;
            case State::Signature:
                if (bare == "-----END PGP SIGNATURE-----") state_ = State::Outside;
                return std::nullopt;
        }
        return line;
    }

private:
    enum class State { Outside, Header, Signed, Signature };
    State state_ = State::Outside;
};

std::string_view lastComponent(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Calls each(line, number) for every line of text, "\r\n" or "\n" ended.
template <class Each>
void forEachLine(std::string_view text, Each&& each) {
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line, ++number);
    }
}

// The line with its first word spelled as the tag it names in another case
// ("SHA256 (a) = ..." for "sha256 (a) = ...", "BLAKE2b" for "BLAKE2B"), as a
// page or the upper-case switch may have written it; nothing when the word
// is no tag or already spelled so.
std::optional<std::string> tagSpelledRight(std::string_view line) {
    const std::size_t end =
        static_cast<std::size_t>(std::find_if_not(line.begin(), line.end(), isTagChar) - line.begin());
    const std::string_view word = line.substr(0, end);
    for (const DigestAlgorithm a : allDigestAlgorithms()) {
        const std::string_view tag = digestTag(a);
        if (tag != word && ascii::equalIgnoringCase(tag, word)) return std::string(tag).append(line.substr(end));
    }
    return std::nullopt;
}

// A pasted line: a bare long checksum, a list line or a labelled one.
std::optional<PublishedDigest> readPastedLine(std::string_view line, ChecksumLineReader& reader) {
    const std::string_view bare = trimBlanks(line);
    if (bare.empty()) return std::nullopt;
    if (isHexText(bare) && !likelyAlgorithms(bare.size()).empty())
        return PublishedDigest{likelyAlgorithms(bare.size()), std::string(bare), {}, 0};
    ChecksumLineReader::Result r = reader.read(bare);
    if (r.kind != ChecksumLineReader::Kind::Checksum)
        if (const std::optional<std::string> respelled = tagSpelledRight(bare)) r = reader.read(*respelled);
    if (r.kind == ChecksumLineReader::Kind::Checksum) return fromLine(r.line, false);
    return readLabelled(bare);
}

}  // namespace

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
        return r;
    }

    const std::size_t digits = static_cast<std::size_t>(std::find_if_not(s.begin(), s.end(), isHexDigit) - s.begin());
    if (!validUntaggedLength(digits) || digits == s.size() || !isBlank(s[digits])) return r;
    std::string_view rest = s.substr(digits + 1);
    if (rest.empty()) return r;
    std::string_view name = rest;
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

std::optional<SfvLine> parseSfvLine(std::string_view s) {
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
    if (crc.size() != 8 || !isHexText(crc)) return std::nullopt;
    return SfvLine{s.substr(first, nameEnd - first), crc};
}

PublishedReading readPastedChecksum(std::string_view text, std::string_view fileName) {
    PublishedReading reading;
    std::vector<PublishedDigest> found;
    Armor armor;
    ChecksumLineReader reader;
    forEachLine(text, [&](std::string_view line, std::size_t number) {
        const std::optional<std::string_view> content = armor.content(line);
        if (!content) return;
        if (std::optional<PublishedDigest> d = readPastedLine(*content, reader)) {
            d->line = number;
            found.push_back(std::move(*d));
        }
    });
    if (found.empty()) return reading;
    reading.kind = PublishedReading::Kind::Found;
    if (found.size() == 1) {
        reading.digest = std::move(found.front());
        return reading;
    }
    auto named = std::find_if(found.begin(), found.end(), [&](const PublishedDigest& d) {
        return !fileName.empty() && lastComponent(d.name) == fileName;
    });
    // Names in another case (the upper-case switch turns the box's whole
    // text to upper case) when none is spelled exactly so.
    if (named == found.end())
        named = std::find_if(found.begin(), found.end(), [&](const PublishedDigest& d) {
            return !fileName.empty() && ascii::equalIgnoringCase(lastComponent(d.name), fileName);
        });
    if (named != found.end()) {
        reading.digest = std::move(*named);
        return reading;
    }
    // Lines that name no file ("MD5: ...", "SHA-256: ..." on one page) are
    // all for this one: the longest is checked.
    const PublishedDigest* best = nullptr;
    for (const PublishedDigest& d : found)
        if (d.name.empty() && (!best || d.digits.size() > best->digits.size())) best = &d;
    if (!best) {
        reading.kind = PublishedReading::Kind::NotListed;
        return reading;
    }
    reading.digest = *best;
    return reading;
}

PublishedReading readListBeside(std::string_view text, std::string_view fileName) {
    PublishedReading reading;
    Armor armor;
    ChecksumLineReader reader;
    bool anyLine = false;
    const auto names = [&](std::string_view name) {
        return name == fileName || (name.substr(0, 2) == "./" && name.substr(2) == fileName);
    };
    forEachLine(text, [&](std::string_view line, std::size_t number) {
        if (reading.kind == PublishedReading::Kind::Found) return;
        const std::optional<std::string_view> content = armor.content(line);
        if (!content) return;
        std::optional<PublishedDigest> d;
        const ChecksumLineReader::Result r = reader.read(*content);
        if (r.kind == ChecksumLineReader::Kind::Checksum) {
            d = fromLine(r.line, true);
        } else if (const std::optional<SfvLine> sfv = parseSfvLine(*content); sfv && content->front() != ';') {
            d = PublishedDigest{{}, std::string(sfv->digits), std::string(sfv->name), 0};
        }
        if (!d) return;
        anyLine = true;
        if (!names(d->name)) return;
        d->line = number;
        reading.kind = PublishedReading::Kind::Found;
        reading.digest = std::move(*d);
    });
    if (reading.kind != PublishedReading::Kind::Found && anyLine) reading.kind = PublishedReading::Kind::NotListed;
    return reading;
}
