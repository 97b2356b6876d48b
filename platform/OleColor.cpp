/*
 * Turns a stored colour into a QColor; system colours are looked up in the application palette at
 * each call, so a result does not follow later palette changes.
 */
#include "OleColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace OleColor {

QColor toQColor(std::uint32_t value)
{
    if (value & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);
        case 0x08: return pal.color(QPalette::WindowText);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x12: return pal.color(QPalette::ButtonText);
        case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
        default: return pal.color(QPalette::Window);
        }
    }
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

}  // namespace OleColor
