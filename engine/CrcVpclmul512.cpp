#include "CrcFold.h"

#define VELKO_TARGET_512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,avx2,pclmul,sse4.1")))

namespace {

VELKO_TARGET_512 inline __m512i load512(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

VELKO_TARGET_512 inline __m512i pair512(crcconst::FoldPair f) {
    const auto lo = static_cast<long long>(f.lo), hi = static_cast<long long>(f.hi);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// dst ^ src*k (both halves) in one three-way xor.
VELKO_TARGET_512 inline __m512i fold512(__m512i src, __m512i dst, __m512i k) {
    return _mm512_ternarylogic_epi64(dst, _mm512_clmulepi64_epi128(src, k, 0x00),
                                     _mm512_clmulepi64_epi128(src, k, 0x11), 0x96);
}

}  // namespace

VELKO_TARGET_512 std::uint32_t crcVpclmul512(std::uint32_t crcFinished, const std::uint8_t* p,
                                             std::size_t n) {
    if (n < 256) return crcVpclmul256(crcFinished, p, n);
    const std::uint32_t reg = ~crcFinished;

    __m512i z0 = _mm512_xor_si512(load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m512i z1 = load512(p + 64), z2 = load512(p + 128), z3 = load512(p + 192);
    p += 256;
    n -= 256;
    const __m512i k4 = pair512(crcconst::foldBy(4 * 512));
    while (n >= 256) {
        z0 = fold512(z0, load512(p), k4);
        z1 = fold512(z1, load512(p + 64), k4);
        z2 = fold512(z2, load512(p + 128), k4);
        z3 = fold512(z3, load512(p + 192), k4);
        p += 256;
        n -= 256;
    }
    const __m512i k2 = pair512(crcconst::foldBy(2 * 512));
    const __m512i k1 = pair512(crcconst::foldBy(512));
    z0 = fold512(z0, z2, k2);
    z1 = fold512(z1, z3, k2);
    z0 = fold512(z0, z1, k1);
    while (n >= 64) {
        z0 = fold512(z0, load512(p), k1);
        p += 64;
        n -= 64;
    }
    // The four lanes sit 48, 32, 16 and 0 bytes before the end of the vector:
    // move each to the last lane's place at once and xor them all together.
    const auto l0 = crcconst::foldBy(384), l1 = crcconst::foldBy(256), l2 = crcconst::foldBy(128);
    const __m512i kLanes = _mm512_set_epi64(0, 0, static_cast<long long>(l2.hi), static_cast<long long>(l2.lo),
                                            static_cast<long long>(l1.hi), static_cast<long long>(l1.lo),
                                            static_cast<long long>(l0.hi), static_cast<long long>(l0.lo));
    const __m512i t = _mm512_ternarylogic_epi64(_mm512_maskz_mov_epi64(0xC0, z0),
                                                _mm512_clmulepi64_epi128(z0, kLanes, 0x00),
                                                _mm512_clmulepi64_epi128(z0, kLanes, 0x11), 0x96);
    // (the zero-masking forms avoid a false uninitialised-value warning in GCC 12)
    const __m256i h = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, t, 0),
                                       _mm512_maskz_extracti64x4_epi64(0xF, t, 1));
    const __m128i x = _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    return ~finish128(x, p, n);
}
