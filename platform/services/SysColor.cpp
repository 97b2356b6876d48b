/*
 * Resolves a system colour by the index's low byte: 271 (0x10F) gives colour 15.
 */
#include "platform/services/SysColor.h"

#include "platform/services/OleColor.h"

std::uint32_t GetSysColor(int index)
{
    const QColor c = OleColor::toQColor(0x80000000u | (std::uint32_t(index) & 0xFFu));
    return OleColor::fromRgb(c.red(), c.green(), c.blue());
}
