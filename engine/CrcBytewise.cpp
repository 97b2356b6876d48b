/*
 * Feeds one byte per table lookup; undoing the final inversion on entry lets a finished CRC
 * continue.
 */
#include "engine/CrcConstants.h"
#include "engine/CrcKernelsInternal.h"

std::uint32_t crcBytewise(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    const auto& table = crcconst::kTables[0];
    std::uint32_t r = ~crcFinished;
    for (std::size_t i = 0; i < n; ++i) r = (r >> 8) ^ table[(p[i] ^ r) & 0xFFu];
    return ~r;
}
