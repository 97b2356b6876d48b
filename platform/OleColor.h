#pragma once

#include <QColor>
#include <cstdint>

// Colour values as the windows store them: 0x00BBGGRR (red in the lowest
// byte), or 0x800000nn naming system colour nn, resolved through the
// application palette.
namespace OleColor {
inline constexpr std::uint32_t ButtonFace = 0x8000000F;
inline constexpr std::uint32_t Window = 0x80000005;
inline constexpr std::uint32_t WindowText = 0x80000008;
inline constexpr std::uint32_t ButtonText = 0x80000012;
inline constexpr std::uint32_t Green = 0x0000FF00;
inline constexpr std::uint32_t Red = 0x000000FF;
inline constexpr std::uint32_t White = 0x00FFFFFF;

QColor toQColor(std::uint32_t value);
constexpr std::uint32_t fromRgb(int r, int g, int b)
{
    return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16);
}
}  // namespace OleColor
