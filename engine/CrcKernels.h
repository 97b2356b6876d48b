#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Interchangeable implementations of the CRC-32 update. Every kernel takes a
// finished CRC (0 to start) and returns the finished CRC of all bytes so far,
// so kernels can be mixed freely within one chain.
using CrcKernel = std::uint32_t (*)(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);

enum class CrcTier {
    Bytewise,    // one table lookup per byte: the reference
    Slice16,     // sixteen table lookups per 16 bytes, any processor
    Pclmul128,   // carry-less multiply folding, SSE4.1 + PCLMULQDQ
    Vpclmul256,  // the same on 256-bit vectors, AVX2 + VPCLMULQDQ
    Vpclmul512,  // the same on 512-bit vectors, AVX-512F/BW/VL + VPCLMULQDQ
};

inline constexpr CrcTier kAllTiers[] = {CrcTier::Bytewise, CrcTier::Slice16, CrcTier::Pclmul128, CrcTier::Vpclmul256,
                                        CrcTier::Vpclmul512};

const char* tierName(CrcTier tier);

// Whether this processor (and operating system, for the wide registers) can
// run the tier.
bool tierAvailable(CrcTier tier);

// The tiers this machine can run, slowest first.
std::vector<CrcTier> availableTiers();

// The tier crcUpdate uses: the fastest available, chosen once.
CrcTier activeTier();

// The single entry point the engine feeds bytes through.
std::uint32_t crcUpdate(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);
