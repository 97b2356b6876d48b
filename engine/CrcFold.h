#pragma once

// Pieces shared by the carry-less multiply kernels: the 128-bit fold, the
// 16-byte tail and the reduction to 32 bits (see CrcConstants.h for why the
// multipliers are what they are). Each kernel's translation unit includes this
// and inlines it under its own instruction-set attribute.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/CrcConstants.h"
#include "engine/CrcKernelsInternal.h"

#define VELKO_TARGET_PCLMUL __attribute__((target("sse4.1,pclmul")))

namespace {

VELKO_TARGET_PCLMUL inline __m128i load128(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// (lo multiplier in the low qword, hi multiplier in the high qword)
VELKO_TARGET_PCLMUL inline __m128i pair128(crcconst::FoldPair f) {
    return _mm_set_epi64x(static_cast<long long>(f.hi), static_cast<long long>(f.lo));
}

// src moved forward by the multipliers' distance, xored into dst.
VELKO_TARGET_PCLMUL inline __m128i fold128(__m128i src, __m128i dst, __m128i k) {
    return _mm_xor_si128(_mm_xor_si128(dst, _mm_clmulepi64_si128(src, k, 0x00)), _mm_clmulepi64_si128(src, k, 0x11));
}

// Folds the remaining whole 16-byte lanes of p[0..n) into x, reduces x to the
// 32-bit register and feeds the last n % 16 bytes through the table.
VELKO_TARGET_PCLMUL inline std::uint32_t finish128(__m128i x, const std::uint8_t* p, std::size_t n) {
    const __m128i k1 = pair128(crcconst::kFold<128>);  // hi qword is K(95)
    while (n >= 16) {
        x = fold128(x, load128(p), k1);
        p += 16;
        n -= 16;
    }
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k63 = _mm_set_epi64x(0, crcconst::kX63);
    const __m128i barrett =
        _mm_set_epi64x(static_cast<long long>(crcconst::kBarrettPoly), static_cast<long long>(crcconst::kBarrettMu));
    // 128 -> 96 bits, appending the 32 zero bits of the CRC definition.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k1, 0x10));
    // 96 -> 64 bits.
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, mask32), k63, 0x00));
    // 64 -> 32 bits: quotient estimate, then subtract quotient * G.
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x00);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, mask32), barrett, 0x10);
    x = _mm_xor_si128(x, q);
    const auto reg = static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
    return crcSlice16Raw(reg, p, n);
}

}  // namespace
