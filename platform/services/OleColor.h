#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

// Colour values as the windows store them: 0x00BBGGRR (red in the lowest
// byte), or 0x800000nn naming system colour nn. System colours resolve to
// the fixed values the artwork was drawn against, never to the desktop's
// palette: a dark desktop theme must not turn black labels white on the
// white background picture.
namespace OleColor {
inline constexpr std::uint32_t ButtonFace = 0x8000000F;
inline constexpr std::uint32_t Window = 0x80000005;
inline constexpr std::uint32_t WindowText = 0x80000008;
inline constexpr std::uint32_t ButtonText = 0x80000012;
inline constexpr std::uint32_t GrayText = 0x80000011;
inline constexpr std::uint32_t Green = 0x0000FF00;
inline constexpr std::uint32_t Red = 0x000000FF;
inline constexpr std::uint32_t White = 0x00FFFFFF;

inline constexpr bool isSystemColor(std::uint32_t value)
{
    return (value & 0x80000000u) != 0;
}

// A system colour index outside the table resolves to the button face.
QColor toQColor(std::uint32_t value);

// The fixed system colours as a complete palette (every role of every group
// set), for windows that must look the same on any desktop theme.
QPalette classicPalette();

constexpr std::uint32_t fromRgb(int r, int g, int b)
{
    return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16);
}
}  // namespace OleColor
