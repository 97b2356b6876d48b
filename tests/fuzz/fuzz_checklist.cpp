// Feeds arbitrary bytes to the checksum-list reader as a list, in reads of
// varying size and in both shapes, and checks what it hands out: well-formed entries (a CRC-32
// or a digest with as many digits as its algorithm makes) that read back
// unchanged when written again in any style that can hold them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/NameEscape.h"
#include "common/AsciiCase.h"
#include "engine/Candidates.h"
#include "engine/ChecksumList.h"
#include "engine/Digest.h"

using namespace crcsum;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isUpperHex(const std::string& s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The tag a BSD-style line of this entry carries.
std::string_view tagOf(const ListEntry& e)
{
    if (e.crc32())
        return "CRC32";
    return digestTag(listedCandidates(e).front());
}

// The first byte picks how much one read hands over, so lines straddle reads.
ListSource chunked(std::string_view bytes, std::size_t step)
{
    auto left = std::make_shared<std::string_view>(bytes);
    return [left, step](char* into, std::size_t size) -> long {
        const std::size_t n = std::min({step, size, left->size()});
        if (n == 0)
            return 0;
        std::memcpy(into, left->data(), n);
        left->remove_prefix(n);
        return static_cast<long>(n);
    };
}

void readsBack(OutputStyle style, const ListEntry& e)
{
    const std::string upper = ascii::upper(e.digits);
    const std::optional<std::string> line = formatLine(style, upper, e.name, tagOf(e));
    if (!line) {
        require(style == OutputStyle::Sfv);  // only SFV may refuse a name
        return;
    }
    require(line->back() == '\n');
    const std::string_view body(line->data(), line->size() - 1);
    require(body.find('\n') == std::string_view::npos);
    ListLineParser parser;
    // A list written in SFV reads as SFV once its format shows.
    if (style == OutputStyle::Sfv)
        parser.parse("first 00000000");
    const ListLineParser::Result r = parser.parse(body);
    require(r.kind == ListLineParser::Kind::Entry);
    require(r.entry.name == e.name);
    require(r.entry.digits == upper);
    // Untagged lines name no algorithm; a tag names the one it was written
    // for, the first an untagged line of that length may be.
    if (style == OutputStyle::Tag && !e.crc32())
        require(listedCandidates(r.entry) == std::vector<DigestAlgorithm>{listedCandidates(e).front()});
    require(r.entry.tagged.has_value() == (style == OutputStyle::Tag && !e.crc32()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = std::size_t{1} << (data[0] % 18);  // 1 byte .. 128 KiB per read
    const ListShape shape = data[0] & 0x80 ? ListShape::ClearSigned : ListShape::Plain;
    const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);

    ChecksumListReader reader(chunked(list, step), shape);
    std::size_t lastLine = 0;
    for (;;) {
        const ChecksumListReader::Event e = reader.next();
        if (e.kind == ChecksumListReader::Kind::End || e.kind == ChecksumListReader::Kind::SignedBlockLate)
            break;
        require(e.line > lastLine);
        lastLine = e.line;
        if (e.kind == ChecksumListReader::Kind::TooLong) {
            require(list.size() > ListLineSplitter::kMaxLine);
            break;
        }
        require(e.kind != ChecksumListReader::Kind::ReadError);  // memory never fails
        if (e.kind == ChecksumListReader::Kind::Malformed)
            continue;
        require(!e.entry.name.empty());
        require(e.entry.name.find('\0') == std::string::npos);
        require(isUpperHex(ascii::upper(e.entry.digits)));
        require(e.entry.crc32() || !longChecksumCandidates(e.entry.digits).empty());
        if (e.entry.tagged)
            require(e.entry.digits.size() == digestHexLength(*e.entry.tagged));
        readsBack(OutputStyle::Plain, e.entry);
        readsBack(OutputStyle::Tag, e.entry);
        if (e.entry.crc32())
            readsBack(OutputStyle::Sfv, e.entry);  // SFV holds CRC-32s only
    }
    return 0;
}
