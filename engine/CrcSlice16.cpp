/*
 * Updates the CRC by table lookups alone, 16 bytes a round and then byte by byte.
 */
#include "engine/CrcConstants.h"
#include "engine/CrcKernelsInternal.h"

namespace {

// Little-endian 32-bit load from any alignment; compilers turn it into one
// load on little-endian machines.
inline std::uint32_t load32le(const std::uint8_t* p) {
    // Widened before shifting, because a promoted int would reach its sign bit with a byte of 0x80
    // or more shifted by 24.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace

std::uint32_t crcSlice16Raw(std::uint32_t reg, const std::uint8_t* p, std::size_t n) {
    const auto& t = crcconst::kTables;
    while (n >= 16) {
        const std::uint32_t a = load32le(p) ^ reg;
        const std::uint32_t b = load32le(p + 4);
        const std::uint32_t c = load32le(p + 8);
        const std::uint32_t d = load32le(p + 12);
        // A byte with k more bytes after it in the block uses t[k]: p[0] takes t[15], p[15] takes
        // t[0].
        reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
              t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^
              t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^
              t[0][d >> 24];
        p += 16;
        n -= 16;
    }
    for (; n != 0; --n, ++p) reg = (reg >> 8) ^ t[0][(*p ^ reg) & 0xFF];
    return reg;
}

std::uint32_t crcSlice16(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    // The two inversions cancel between chained calls, so a split input gives the same CRC.
    return ~crcSlice16Raw(~crcFinished, p, n);
}
