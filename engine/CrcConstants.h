#pragma once

// Constants for CRC-32/ISO-HDLC (generator G = 0x104C11DB7, bit-reflected),
// all derived at compile time so nothing here is a magic number copied in.
//
// Bit order. The CRC is "reflected": the first bit of the message is bit 0 of
// the first byte, and a 32-bit value v stands for the polynomial
//     V(x) = sum over i of v_i * x^(31-i)        (bit 0 is the x^31 term).
// In that order multiplying by x is a right shift, and x^32 folds back to the
// low terms of G, whose reflection is 0xEDB88320.
//
// Byte tables. table[0][b] is the CRC register after feeding byte b into an
// all-zero register (eight steps of "shift right, xor 0xEDB88320 if a one fell
// out"); table[k][b] = table[0] applied to table[k-1][b] with a zero byte, i.e.
// byte b followed by k zero bytes. Slicing-by-16 looks up 16 bytes at once.
//
// Folding multipliers. A 128-bit lane loaded from the message holds two 64-bit
// halves: lo (the first 8 bytes, higher degree) and hi. Together they stand for
// X = lo*x^64 + hi. Moving X forward by D bits (so it can be xored into the
// lane D bits further on) needs X*x^D mod G = lo*x^(D+64) + hi*x^D (mod G).
// A carry-less multiply of a 64-bit reflected value by a 32-bit reflected
// value yields a 95-bit product in bits 0..94, which read as a 128-bit
// reflected value is the product times x^33. So the multipliers are
//     for lo: K(D+64-33) = K(D+31),   for hi: K(D-33),
// where K(n) is x^n mod G in reflected 32-bit form. For a fold over one 128-bit
// lane D = 128 (K(159), K(95)); for four lanes D = 512 (K(543), K(479)) and so on.
//
// Final reduction of a 128-bit lane R (= Rlo*x^64 + Rhi) to the CRC, which is
// R*x^32 mod G:
//   1. Rhi moved down by 64 bits, xor Rlo*K(95): the register now holds a
//      96-bit value congruent to R*x^32 (the product lands at x^33 as above).
//   2. Its first 32 bits A times K(63) (x^64 in the 64-bit frame) xored onto
//      the remaining 64 bits: a 64-bit value W = A*x^32 + B, still congruent.
//   3. Barrett: W mod G = B + (G * floor(A * mu / x^32)) mod x^32 with
//      mu = floor(x^64 / G). With mu and G stored as 33-bit reflected values
//      both products land so that the quotient is bits 0..31 of the first and
//      the remainder bits 32..63 of the second.
// Each identity is exercised by the shared test suite against the byte loop.

#include <array>
#include <cstdint>

namespace crcconst {

inline constexpr std::uint32_t kReflectedPoly = 0xEDB88320u;
inline constexpr std::uint64_t kPoly33 = 0x104C11DB7ull;  // G with its x^32 term

// One step of "multiply by x" in the reflected domain.
constexpr std::uint32_t mulX(std::uint32_t v) { return (v >> 1) ^ ((v & 1u) ? kReflectedPoly : 0u); }

// x^n mod G, reflected 32-bit form (bit 0 is the x^31 coefficient). A kernel
// must never compute these at run time: it names them only through the
// constexpr variables below. (Not consteval: clang 14 rejects a consteval call
// in a variable template's initializer.)
constexpr std::uint32_t xPowMod(unsigned n) {
    std::uint32_t v = 0x80000000u;  // x^0
    for (unsigned i = 0; i < n; ++i) v = mulX(v);
    return v;
}

// Reverses the low `bits` bits of v.
constexpr std::uint64_t reflect(std::uint64_t v, unsigned bits) {
    std::uint64_t r = 0;
    for (unsigned i = 0; i < bits; ++i)
        if (v & (std::uint64_t{1} << i)) r |= std::uint64_t{1} << (bits - 1 - i);
    return r;
}

// floor(x^64 / G) by long division, as a normal (not reflected) 33-bit value.
constexpr std::uint64_t barrettQuotient() {
    std::uint64_t rem = 0, quot = 0;
    for (int bit = 64; bit >= 0; --bit) {
        rem = (rem << 1) | (bit == 64 ? 1u : 0u);
        quot <<= 1;
        if (rem & (std::uint64_t{1} << 32)) {
            rem ^= kPoly33;
            quot |= 1;
        }
    }
    return quot;
}

inline constexpr std::uint64_t kBarrettMu = reflect(barrettQuotient(), 33);
inline constexpr std::uint64_t kBarrettPoly = reflect(kPoly33, 33);
static_assert(kBarrettPoly == ((std::uint64_t{kReflectedPoly} << 1) | 1u));

// Multiplier pair (lo lane, hi lane) for moving a 128-bit lane D bits forward.
struct FoldPair {
    std::uint64_t lo;
    std::uint64_t hi;
};
constexpr FoldPair foldBy(unsigned bits) { return {xPowMod(bits + 31), xPowMod(bits - 33)}; }

// Forces compile-time evaluation wherever a kernel names a multiplier pair.
template <unsigned Bits>
inline constexpr FoldPair kFold = foldBy(Bits);
inline constexpr std::uint32_t kX63 = xPowMod(63);

using ByteTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr ByteTables makeTables() {
    ByteTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t x = i;
        for (int k = 0; k < 8; ++k) x = (x & 1u) ? (x >> 1) ^ kReflectedPoly : x >> 1;
        t[0][i] = x;
    }
    for (std::size_t k = 1; k < 16; ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

inline constexpr ByteTables kTables = makeTables();

}  // namespace crcconst
