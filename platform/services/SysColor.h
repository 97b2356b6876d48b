#pragma once

#include <cstdint>

// System colour nn as the colour value 0x00BBGGRR, resolved the same way as
// the controls resolve 0x800000nn.
std::uint32_t GetSysColor(int index);
