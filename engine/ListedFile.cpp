#include "engine/ListedFile.h"

#include <algorithm>
#include <optional>

#include "common/AsciiCase.h"
#include "engine/Candidates.h"
#include "engine/ChecksumList.h"
#include "engine/ChecksumLines.h"

namespace {

bool isTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::vector<DigestAlgorithm> ofLength(std::size_t digits) {
    const std::span<const DigestAlgorithm> found = digestsOfLength(digits);
    return {found.begin(), found.end()};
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
    const std::optional<DigestAlgorithm> algorithm = labelAlgorithm(withoutBlanksAround(line.substr(0, mark)));
    if (!algorithm) return std::nullopt;
    const std::string_view digits = withoutBlanksAround(line.substr(mark + 1));
    if (digits.size() != digestHexLength(*algorithm) || !isHexText(digits)) return std::nullopt;
    return PublishedDigest{{*algorithm}, std::string(digits), {}, 0};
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

PublishedDigest published(const ListEntry& entry, std::size_t line) {
    return {listedCandidates(entry), entry.digits, entry.name, line};
}

// A pasted line: a bare long checksum, a list line or a labelled one; no
// CRC-32.
std::optional<PublishedDigest> readPastedLine(std::string_view line, ChecksumLineReader& reader) {
    const std::string_view bare = withoutBlanksAround(line);
    if (bare.empty()) return std::nullopt;
    if (isHexText(bare) && !digestsOfLength(bare.size()).empty())
        return PublishedDigest{ofLength(bare.size()), std::string(bare), {}, 0};
    ChecksumLineReader::Result r = reader.read(bare);
    if (r.kind != ChecksumLineReader::Kind::Checksum)
        if (const std::optional<std::string> respelled = tagSpelledRight(bare)) r = reader.read(*respelled);
    if (r.kind == ChecksumLineReader::Kind::Checksum) {
        if (r.line.crc32) return std::nullopt;
        return PublishedDigest{
            r.line.tagged ? std::vector<DigestAlgorithm>{*r.line.tagged} : ofLength(r.line.digits.size()),
            r.line.digits, r.line.name, 0};
    }
    return readLabelled(bare);
}

std::string_view lastComponent(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The reading of the lines that name the file: the first of them, unless a
// later one contradicts an earlier one.
PublishedReading chosen(const std::vector<const PublishedDigest*>& lines) {
    PublishedReading r;
    r.kind = PublishedReading::Kind::Found;
    r.digest = *lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (contradicts(lines[j]->algorithms, lines[j]->digits, lines[i]->algorithms, lines[i]->digits)) {
                r.kind = PublishedReading::Kind::Contradictory;
                r.digest = *lines[j];
                r.conflicting = *lines[i];
                return r;
            }
    return r;
}

}  // namespace

bool sameDigest(const PublishedDigest& a, const PublishedDigest& b) {
    return a.algorithms == b.algorithms && a.name == b.name && ascii::equalIgnoringCase(a.digits, b.digits);
}

PublishedReading readPastedChecksum(std::string_view text, std::string_view fileName) {
    std::vector<PublishedDigest> found;
    ListText lines(memoryListSource(text), shapeOf(text));
    ChecksumLineReader reader;
    for (ListText::Event e = lines.next(); e.kind == ListText::Kind::Line; e = lines.next())
        if (std::optional<PublishedDigest> d = readPastedLine(e.text, reader)) {
            d->line = e.line;
            found.push_back(std::move(*d));
        }
    PublishedReading reading;
    reading.outsideLines = lines.outsideLines();
    if (found.empty()) return reading;
    const auto withOutside = [&reading](PublishedReading r) {
        r.outsideLines = reading.outsideLines;
        return r;
    };
    if (found.size() == 1) return withOutside(chosen({&found.front()}));
    const auto naming = [&](auto&& names) {
        std::vector<const PublishedDigest*> lines;
        for (const PublishedDigest& d : found)
            if (!fileName.empty() && names(lastComponent(d.name))) lines.push_back(&d);
        return lines;
    };
    std::vector<const PublishedDigest*> named = naming([&](std::string_view n) { return n == fileName; });
    // Names in another case (the upper-case switch turns the box's whole
    // text to upper case) when none is spelled exactly so.
    if (named.empty()) named = naming([&](std::string_view n) { return ascii::equalIgnoringCase(n, fileName); });
    if (!named.empty()) return withOutside(chosen(named));
    // Lines that name no file ("MD5: ...", "SHA-256: ..." on one page) are
    // all for this one: the longest is checked, unless two of its kind
    // disagree.
    std::vector<const PublishedDigest*> nameless;
    for (const PublishedDigest& d : found)
        if (d.name.empty()) nameless.push_back(&d);
    if (nameless.empty()) {
        reading.kind = PublishedReading::Kind::NotListed;
        return reading;
    }
    std::stable_sort(nameless.begin(), nameless.end(), [](const PublishedDigest* a, const PublishedDigest* b) {
        return a->digits.size() > b->digits.size();
    });
    return withOutside(chosen(nameless));
}

PublishedReading readListBeside(std::string_view text, std::string_view fileName) {
    ChecksumListReader reader(memoryListSource(text), shapeOf(text));
    bool anyLine = false;
    std::vector<PublishedDigest> found;
    const auto names = [&](std::string_view name) {
        return name == fileName || (name.substr(0, 2) == "./" && name.substr(2) == fileName);
    };
    for (ChecksumListReader::Event e = reader.next();; e = reader.next()) {
        if (e.kind == ChecksumListReader::Kind::Malformed) continue;
        if (e.kind != ChecksumListReader::Kind::Entry) break;
        anyLine = true;
        if (names(e.entry.name)) found.push_back(published(e.entry, e.line));
    }
    PublishedReading reading;
    if (!found.empty()) {
        std::vector<const PublishedDigest*> lines;
        for (const PublishedDigest& d : found) lines.push_back(&d);
        reading = chosen(lines);
    } else if (anyLine) {
        reading.kind = PublishedReading::Kind::NotListed;
    }
    reading.outsideLines = reader.outsideLines();
    return reading;
}
