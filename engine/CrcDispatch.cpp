/*
 * Picks a CRC kernel the processor can run and sends crcUpdate through one atomic function
 * pointer. The pointer starts at a resolver, so the first call asks activeTier for a tier, stores
 * its kernel and runs it; later calls go straight to that kernel. Detection and the tier choice
 * are each made once and kept in function-local statics, while setCrcKernel can swap the pointer
 * later.
 */
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VELKO_X86 1
#endif

#include "engine/CrcKernels.h"
#include "engine/CrcKernelsInternal.h"
#include "engine/testing/EngineTesting.h"

namespace {

#ifdef VELKO_X86
struct CpuFeatures {
    bool pclmul = false, sse41 = false, avx2 = false, vpclmul = false;
    bool avx512f = false, avx512bw = false, avx512vl = false;
    bool ymmState = false, zmmState = false;  // the OS saves these registers
};

// Runs xgetbv, an invalid instruction unless the OS has set OSXSAVE, so detect() tests that bit
// first.
std::uint64_t readXcr0() {
    std::uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t{hi} << 32) | lo;
}

CpuFeatures detect() {
    CpuFeatures f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.pclmul = c & (1u << 1);
    f.sse41 = c & (1u << 19);
    const bool osxsave = c & (1u << 27);
    const bool avx = c & (1u << 28);
    if (osxsave && avx) {
        const std::uint64_t xcr0 = readXcr0();
        // An XCR0 of 0x7 passes this test but not the next, as 0xE6 also needs bits 5 to 7.
        f.ymmState = (xcr0 & 0x6) == 0x6;    // SSE and AVX state
        f.zmmState = (xcr0 & 0xE6) == 0xE6;  // plus opmask and both ZMM halves
    }
    // Overwrites b, c and d, so the leaf 1 bits must be read before this.
    if (__get_cpuid_max(0, nullptr) >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        f.avx2 = b & (1u << 5);
        f.avx512f = b & (1u << 16);
        f.avx512bw = b & (1u << 30);
        f.avx512vl = b & (1u << 31);
        f.vpclmul = c & (1u << 10);
    }
    return f;
}

const CpuFeatures& features() {
    static const CpuFeatures f = detect();
    return f;
}
#endif

// Picks the fastest tier on first use, then calls straight through.
std::uint32_t resolveAndRun(std::uint32_t crc, const std::uint8_t* p, std::size_t n);
std::atomic<CrcKernel> g_kernel{&resolveAndRun};

std::uint32_t resolveAndRun(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    const CrcKernel k = tierKernel(activeTier());
    // Relaxed order is enough: the pointer publishes no other data, and racing first calls store
    // the same kernel.
    g_kernel.store(k, std::memory_order_relaxed);
    return k(crc, p, n);
}

}  // namespace

const char* tierName(CrcTier tier) {
    switch (tier) {
        case CrcTier::Bytewise: return "bytewise";
        case CrcTier::Slice16: return "slice16";
        case CrcTier::Pclmul128: return "pclmul128";
        case CrcTier::Vpclmul256: return "vpclmul256";
        case CrcTier::Vpclmul512: return "vpclmul512";
    }
    return "unknown";
}

bool tierAvailable(CrcTier tier) {
#ifdef VELKO_X86
    const CpuFeatures& f = features();
    const bool pclmul = f.pclmul && f.sse41;
    const bool v256 = pclmul && f.ymmState && f.avx2 && f.vpclmul;
    switch (tier) {
        case CrcTier::Bytewise:
        case CrcTier::Slice16: return true;
        case CrcTier::Pclmul128: return pclmul;
        case CrcTier::Vpclmul256: return v256;
        case CrcTier::Vpclmul512: return v256 && f.zmmState && f.avx512f && f.avx512bw && f.avx512vl;
    }
    return false;
#else
    return tier == CrcTier::Bytewise || tier == CrcTier::Slice16;
#endif
}

std::vector<CrcTier> availableTiers() {
    std::vector<CrcTier> tiers;
    for (CrcTier t : kAllTiers)
        if (tierAvailable(t)) tiers.push_back(t);
    return tiers;
}

CrcTier activeTier() {
    // The order of kAllTiers decides the choice; back() needs a non-empty list, and Bytewise and
    // Slice16 pass on any CPU.
    static const CrcTier tier = availableTiers().back();
    return tier;
}

CrcKernel tierKernel(CrcTier tier) {
    switch (tier) {
        case CrcTier::Bytewise: return &crcBytewise;
        case CrcTier::Slice16: return &crcSlice16;
#ifdef VELKO_X86
        case CrcTier::Pclmul128: return &crcPclmul128;
        case CrcTier::Vpclmul256: return &crcVpclmul256;
        case CrcTier::Vpclmul512: return &crcVpclmul512;
#else
        default: break;
#endif
    }
    // Without VELKO_X86 the other tiers end here, so the result is never null.
    return &crcSlice16;
}

// Null puts the resolver back; the returned old pointer may be the resolver too, and passing it in
// again restores it.
CrcKernel setCrcKernel(CrcKernel kernel) {
    return g_kernel.exchange(kernel ? kernel : &resolveAndRun, std::memory_order_relaxed);
}

std::uint32_t crcUpdate(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n) {
    return g_kernel.load(std::memory_order_relaxed)(crcFinished, p, n);
}
