// Feeds arbitrary bytes to the readings of a published checksum: as text a
// person pasted, and as a list found beside a file. The first byte picks the
// file's name among a few. Checks what comes out: a checksum has as many hex
// digits as each of its algorithms makes (8 for a CRC-32, from a list beside
// the file only), a tag or label names exactly one algorithm, and a list
// beside the file only ever gives the line naming that very file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/ChecksumLines.h"
#include "engine/ListedFile.h"
#include "engine/Digest.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkDigest(const PublishedDigest& d, bool crc32Allowed)
{
    require(isHexText(d.digits));
    require(d.line >= 1);
    if (d.algorithms.empty()) {
        require(crc32Allowed && d.digits.size() == 8);
        return;
    }
    for (const DigestAlgorithm a : d.algorithms)
        require(digestHexLength(a) == d.digits.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::string_view kNames[] = {"file.iso", "a b", "x", "SHA256SUMS"};
    const std::string_view name = kNames[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const PublishedReading pasted = readPastedChecksum(text, name);
    if (pasted.kind == PublishedReading::Kind::Found || pasted.kind == PublishedReading::Kind::Contradictory)
        checkDigest(pasted.digest, false);
    if (pasted.kind == PublishedReading::Kind::Contradictory)
        checkDigest(pasted.conflicting, false);

    const PublishedReading beside = readListBeside(text, name);
    for (const PublishedDigest* d : {&beside.digest, &beside.conflicting}) {
        if (beside.kind != PublishedReading::Kind::Contradictory && d == &beside.conflicting)
            break;
        if (beside.kind != PublishedReading::Kind::Found && beside.kind != PublishedReading::Kind::Contradictory)
            break;
        checkDigest(*d, true);
        require(d->name == name || d->name == std::string("./").append(name));
    }
    return 0;
}
