/*
 * Folds 128-byte blocks into four 256-bit accumulators, then narrows them to one vector, to one
 * 128-bit lane and, in finish128, to the CRC. Shorter inputs go to crcPclmul128, as they cannot
 * fill the accumulators.
 */
#include "engine/CrcFold.h"

#define VELKO_TARGET_256 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))

namespace {

VELKO_TARGET_256 inline __m256i load256(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

VELKO_TARGET_256 inline __m256i pair256(crcconst::FoldPair f) {
    const auto lo = static_cast<long long>(f.lo), hi = static_cast<long long>(f.hi);
    // Arguments run from the highest qword down, so both lanes get lo in their low half, as in
    // pair128.
    return _mm256_set_epi64x(hi, lo, hi, lo);
}

VELKO_TARGET_256 inline __m256i fold256(__m256i src, __m256i dst, __m256i k) {
    return _mm256_xor_si256(_mm256_xor_si256(dst, _mm256_clmulepi64_epi128(src, k, 0x00)),
                            _mm256_clmulepi64_epi128(src, k, 0x11));
}

}  // namespace

VELKO_TARGET_256 std::uint32_t crcVpclmul256(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    if (n < 128) return crcPclmul128(crcFinished, p, n);
    const std::uint32_t reg = ~crcFinished;

    // The zero-extension matters: a plain cast would leave the upper lane undefined and spoil the
    // xor.
    __m256i y0 = _mm256_xor_si256(load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m256i y1 = load256(p + 32), y2 = load256(p + 64), y3 = load256(p + 96);
    p += 128;
    n -= 128;
    const __m256i k4 = pair256(crcconst::kFold<4 * 256>);
    while (n >= 128) {
        y0 = fold256(y0, load256(p), k4);
        y1 = fold256(y1, load256(p + 32), k4);
        y2 = fold256(y2, load256(p + 64), k4);
        y3 = fold256(y3, load256(p + 96), k4);
        p += 128;
        n -= 128;
    }
    const __m256i k2 = pair256(crcconst::kFold<2 * 256>);
    const __m256i k1 = pair256(crcconst::kFold<256>);
    // y0 lies 64 bytes before y2, and y1 before y3, hence k2; the two results are then 32 bytes
    // apart, hence k1.
    y0 = fold256(y0, y2, k2);
    y1 = fold256(y1, y3, k2);
    y0 = fold256(y0, y1, k1);
    while (n >= 32) {
        y0 = fold256(y0, load256(p), k1);
        p += 32;
        n -= 32;
    }
    const __m128i x =
        fold128(_mm256_castsi256_si128(y0), _mm256_extracti128_si256(y0, 1), pair128(crcconst::kFold<128>));
    return ~finish128(x, p, n);
}
