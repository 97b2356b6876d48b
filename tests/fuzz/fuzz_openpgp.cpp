// Feeds arbitrary bytes, as a key file or a signature file would hold them,
// to the readers of OpenPGP data: what the bytes are, their packet framing,
// and the armor taken off. Checks that each answer agrees with the others.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "signature/OpenPgpData.h"

using namespace signature;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const OpenPgpKind kind = classifyOpenPgp(bytes);
    const auto tags = packetTags(bytes);
    if (tags) {
        require(!tags->empty());
        for (const int tag : *tags)
            require(tag > 0 && tag < 64);
    }
    const Dearmored armor = dearmor(bytes);
    // Either blocks or the reason there are none, never both.
    require(armor.error.empty() != armor.blocks.empty());
    for (const ArmorBlock& block : armor.blocks) {
        require(!block.label.empty());
        require(block.bytes.size() <= size);
        classifyOpenPgp(block.bytes);
        packetTags(block.bytes);
    }
    if (kind == OpenPgpKind::PublicKey && tags)
        require(tags->front() == 6);
    crc24(bytes);
    return 0;
}
