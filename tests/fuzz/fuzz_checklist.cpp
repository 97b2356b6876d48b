// Feeds arbitrary bytes to the checksum-list reader as a list, in reads of
// varying size, and checks what it hands out: well-formed entries (a CRC-32
// or a digest with as many digits as its algorithm makes) that read back
// unchanged when written again in any style that can hold them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cli/Checklist.h"
#include "cli/NameEscape.h"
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
    if (e.crc.size() == 8)
        return "CRC32";
    return digestTag(entryDigests(e, std::nullopt).front());
}

// The first byte picks how much one read hands over, so lines straddle reads.
ReadFn chunked(std::string_view bytes, std::size_t step)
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
    const std::optional<std::string> line = formatLine(style, e.crc, e.name, tagOf(e));
    if (!line) {
        require(style == OutputStyle::Sfv);  // only SFV may refuse a name
        return;
    }
    require(line->back() == '\n');
    const std::string_view body(line->data(), line->size() - 1);
    require(body.find('\n') == std::string_view::npos);
    LineParser parser;
    // A list written in SFV reads as SFV once its format shows.
    if (style == OutputStyle::Sfv)
        parser.parse("first 00000000");
    const LineParser::Result r = parser.parse(body);
    require(r.kind == LineParser::Kind::Entry);
    require(r.entry.name == e.name);
    require(r.entry.crc == e.crc);
    // Untagged lines name no algorithm; a tag names the one it was written for.
    if (style == OutputStyle::Tag)
        require(entryDigests(r.entry, std::nullopt) == entryDigests(e, std::nullopt));
    require(r.entry.digest.has_value() == (style == OutputStyle::Tag && e.crc.size() != 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = std::size_t{1} << (data[0] % 18);  // 1 byte .. 128 KiB per read
    const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);

    ChecklistReader reader(chunked(list, step));
    std::size_t lastLine = 0;
    for (;;) {
        const ChecklistReader::Event e = reader.next();
        if (e.kind == ChecklistReader::Kind::End)
            break;
        require(e.line > lastLine);
        lastLine = e.line;
        if (e.kind == ChecklistReader::Kind::TooLong) {
            require(list.size() > LineReader::kMaxLine);
            break;
        }
        require(e.kind != ChecklistReader::Kind::ReadError);  // memory never fails
        if (e.kind == ChecklistReader::Kind::Malformed)
            continue;
        require(!e.entry.name.empty());
        require(e.entry.name.find('\0') == std::string::npos);
        require(isUpperHex(e.entry.crc));
        require(e.entry.crc.size() == 8 || !longChecksumCandidates(e.entry.crc).empty());
        if (e.entry.digest)
            require(e.entry.crc.size() == digestHexLength(*e.entry.digest));
        readsBack(OutputStyle::Plain, e.entry);
        readsBack(OutputStyle::Tag, e.entry);
        if (e.entry.crc.size() == 8)
            readsBack(OutputStyle::Sfv, e.entry);  // SFV holds CRC-32s only
    }
    return 0;
}
