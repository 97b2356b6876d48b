#include "engine/CrcFold.h"

#define VELKO_TARGET_512 __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,avx2,pclmul,sse4.1")))

namespace {

VELKO_TARGET_512 inline __m512i load512(const std::uint8_t* p) { return _mm512_loadu_si512(p); }

VELKO_TARGET_512 inline __m512i pair512(crcconst::FoldPair f) {
    const auto lo = static_cast<long long>(f.lo), hi = static_cast<long long>(f.hi);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// dst ^ src*k (both halves) in one three-way xor.
VELKO_TARGET_512 inline __m512i fold512(__m512i src, __m512i dst, __m512i k) {
    return _mm512_ternarylogic_epi64(dst, _mm512_clmulepi64_epi128(src, k, 0x00),
                                     _mm512_clmulepi64_epi128(src, k, 0x11), 0x96);
}

template <unsigned Distance, bool IsTarget>
constexpr crcconst::FoldPair lastLane() {
    if constexpr (IsTarget)
        return {0, 0};
    else
        return crcconst::kFold<Distance * 8>;
}

// Multipliers moving the four lanes of a vector whose first lane lies
// `firstDistance` bytes before the target lane (the others 16, 32, 48 bytes
// nearer). With lastIsTarget the fourth lane is the target itself: zero.
// (A template so that the multipliers are certainly computed at compile time.)
template <unsigned FirstDistance, bool LastIsTarget = false>
VELKO_TARGET_512 inline __m512i lanesTo() {
    constexpr auto a = crcconst::kFold<FirstDistance * 8>;
    constexpr auto b = crcconst::kFold<(FirstDistance - 16) * 8>;
    constexpr auto c = crcconst::kFold<(FirstDistance - 32) * 8>;
    constexpr auto d = lastLane<FirstDistance - 48, LastIsTarget>();
    auto ll = [](std::uint64_t v) { return static_cast<long long>(v); };
    return _mm512_set_epi64(ll(d.hi), ll(d.lo), ll(c.hi), ll(c.lo), ll(b.hi), ll(b.lo), ll(a.hi), ll(a.lo));
}

}  // namespace

VELKO_TARGET_512 std::uint32_t crcVpclmul512(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    if (n < 256) return crcVpclmul256(crcFinished, p, n);
    const std::uint32_t reg = ~crcFinished;

    __m512i z0 = _mm512_xor_si512(load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m512i z1 = load512(p + 64), z2 = load512(p + 128), z3 = load512(p + 192);
    p += 256;
    n -= 256;
    const __m512i k4 = pair512(crcconst::kFold<4 * 512>);
    while (n >= 256) {
        z0 = fold512(z0, load512(p), k4);
        z1 = fold512(z1, load512(p + 64), k4);
        z2 = fold512(z2, load512(p + 128), k4);
        z3 = fold512(z3, load512(p + 192), k4);
        p += 256;
        n -= 256;
    }
    // Up to three whole vectors left: fold the oldest accumulator 256 bytes
    // forward onto each, so the four always cover the last 256 bytes read.
    while (n >= 64) {
        const __m512i next = fold512(z0, load512(p), k4);
        z0 = z1;
        z1 = z2;
        z2 = z3;
        z3 = next;
        p += 64;
        n -= 64;
    }
    // Move all sixteen lanes to the place of the very last one in one step
    // (lane j of z_i sits 240 - 64i - 16j bytes before it), xor them all.
    // Independent multiplies keep the dependency chain short, which is what
    // a 2 KiB call mostly pays for.
    const __m512i c0 = lanesTo<240>(), c1 = lanesTo<176>(), c2 = lanesTo<112>();
    const __m512i c3 = lanesTo<48, true>();
    __m512i t = fold512(z3, _mm512_maskz_mov_epi64(0xC0, z3), c3);
    t = fold512(z2, t, c2);
    t = fold512(z1, t, c1);
    t = fold512(z0, t, c0);
    const __m256i h =
        _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, t, 0), _mm512_maskz_extracti64x4_epi64(0xF, t, 1));
    const __m128i x = _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    return ~finish128(x, p, n);
}
