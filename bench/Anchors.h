#pragma once

// The comparison implementations, all called as "finished CRC in, finished
// CRC out" like our kernels (crc32_gzip_refl, libdeflate_crc32 and zlib's
// crc32 all invert on entry and exit; checked against ours at start-up).

#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace anchors {

inline std::uint32_t isal(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    return crc32_gzip_refl(crc, p, n);
}

inline std::uint32_t libdeflate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    return libdeflate_crc32(crc, p, n);
}

inline std::uint32_t zlib(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    // zlib takes a 32-bit length; every size benchmarked fits.
    return static_cast<std::uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

}  // namespace anchors
