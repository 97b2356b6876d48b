#include "platform/services/OleColor.h"

#include <array>

namespace OleColor {

namespace {

// System colours 0 to 30, in their standard light scheme.
constexpr std::array<QRgb, 31> kSystemColors = {
    qRgb(200, 200, 200),  // 0 scroll bar
    qRgb(0, 0, 0),        // 1 desktop
    qRgb(153, 180, 209),  // 2 active caption
    qRgb(191, 205, 219),  // 3 inactive caption
    qRgb(240, 240, 240),  // 4 menu
    qRgb(255, 255, 255),  // 5 window
    qRgb(100, 100, 100),  // 6 window frame
    qRgb(0, 0, 0),        // 7 menu text
    qRgb(0, 0, 0),        // 8 window text
    qRgb(0, 0, 0),        // 9 caption text
    qRgb(180, 180, 180),  // 10 active border
    qRgb(244, 247, 252),  // 11 inactive border
    qRgb(171, 171, 171),  // 12 application workspace
    qRgb(51, 153, 255),   // 13 highlight
    qRgb(255, 255, 255),  // 14 highlighted text
    qRgb(240, 240, 240),  // 15 button face
    qRgb(160, 160, 160),  // 16 button shadow
    qRgb(109, 109, 109),  // 17 grey text
    qRgb(0, 0, 0),        // 18 button text
    qRgb(67, 78, 84),     // 19 inactive caption text
    qRgb(255, 255, 255),  // 20 button highlight
    qRgb(105, 105, 105),  // 21 3-D dark shadow
    qRgb(227, 227, 227),  // 22 3-D light
    qRgb(0, 0, 0),        // 23 tooltip text
    qRgb(255, 255, 225),  // 24 tooltip background
    qRgb(240, 240, 240),  // 25 (unused; button face)
    qRgb(0, 102, 204),    // 26 hot-tracked item
    qRgb(185, 209, 234),  // 27 active caption gradient
    qRgb(215, 228, 242),  // 28 inactive caption gradient
    qRgb(51, 153, 255),   // 29 menu highlight
    qRgb(240, 240, 240),  // 30 menu bar
};

QColor systemColor(unsigned index)
{
    return QColor::fromRgb(index < kSystemColors.size() ? kSystemColors[index] : kSystemColors[15]);
}

}  // namespace

QColor toQColor(std::uint32_t value)
{
    if (isSystemColor(value))
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QPalette classicPalette()
{
    struct Role {
        QPalette::ColorRole role;
        unsigned active;
        unsigned disabled;
    };
    // Every role is set, so that no later change of the application's
    // palette reaches a widget that inherits this one.
    constexpr Role roles[] = {
        {QPalette::WindowText, 8, 17},
        {QPalette::Button, 15, 15},
        {QPalette::Light, 20, 20},
        {QPalette::Midlight, 22, 22},
        {QPalette::Dark, 16, 16},
        {QPalette::Mid, 10, 10},
        {QPalette::Text, 8, 17},
        {QPalette::BrightText, 14, 14},
        {QPalette::ButtonText, 18, 17},
        {QPalette::Base, 5, 15},
        {QPalette::Window, 15, 15},
        {QPalette::Shadow, 21, 21},
        {QPalette::Highlight, 13, 15},
        {QPalette::HighlightedText, 14, 17},
        {QPalette::Link, 26, 17},
        {QPalette::LinkVisited, 26, 17},
        {QPalette::AlternateBase, 4, 15},
        {QPalette::NoRole, 15, 15},
        {QPalette::ToolTipBase, 24, 24},
        {QPalette::ToolTipText, 23, 23},
        {QPalette::PlaceholderText, 17, 17},
    };
    QPalette pal;
    for (const Role& r : roles) {
        pal.setColor(QPalette::Active, r.role, systemColor(r.active));
        pal.setColor(QPalette::Inactive, r.role, systemColor(r.active));
        pal.setColor(QPalette::Disabled, r.role, systemColor(r.disabled));
    }
    return pal;
}

}  // namespace OleColor
