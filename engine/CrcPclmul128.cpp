/*
 * Folds 64-byte blocks into four 128-bit lanes, merges these into one and lets finish128 take the
 * rest.
 */
#include "engine/CrcFold.h"

// Four independent 128-bit accumulators hide the multiply latency.
VELKO_TARGET_PCLMUL std::uint32_t crcPclmul128(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    const std::uint32_t reg = ~crcFinished;
    if (n < 16) return ~crcSlice16Raw(reg, p, n);
    // Xored into the first four message bytes, the register travels on as data.
    const __m128i first = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    if (n < 64) return ~finish128(first, p + 16, n - 16);

    __m128i x0 = first, x1 = load128(p + 16), x2 = load128(p + 32), x3 = load128(p + 48);
    p += 64;
    n -= 64;
    const __m128i k4 = pair128(crcconst::kFold<4 * 128>);
    while (n >= 64) {
        x0 = fold128(x0, load128(p), k4);
        x1 = fold128(x1, load128(p + 16), k4);
        x2 = fold128(x2, load128(p + 32), k4);
        x3 = fold128(x3, load128(p + 48), k4);
        p += 64;
        n -= 64;
    }
    const __m128i k1 = pair128(crcconst::kFold<128>);
    // Oldest lane first: each fold moves the sum 16 bytes on, exactly to the next lane's place, so
    // the order matters.
    x0 = fold128(x0, x1, k1);
    x0 = fold128(x0, x2, k1);
    x0 = fold128(x0, x3, k1);
    return ~finish128(x0, p, n);
}
