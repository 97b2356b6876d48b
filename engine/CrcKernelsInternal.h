#pragma once

// Kernel entry points, one per translation unit so that each can be compiled
// for its own instruction set without raising the baseline of the rest.

#include <cstddef>
#include <cstdint>

std::uint32_t crcBytewise(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);
std::uint32_t crcSlice16(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);
std::uint32_t crcPclmul128(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);
std::uint32_t crcVpclmul256(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);
std::uint32_t crcVpclmul512(std::uint32_t crcFinished, const std::uint8_t* p, std::size_t n);

// Works on the raw (inverted) register; the vector kernels finish their
// sub-16-byte tails with it.
std::uint32_t crcSlice16Raw(std::uint32_t reg, const std::uint8_t* p, std::size_t n);
