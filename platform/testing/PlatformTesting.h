#pragma once

// What tests reach inside the form host and the program never does: windows
// of other processes. Only tests/ and bench/ include this header
// (scripts/check-layers.sh); the host defines these beside what they
// replace (messages/WindowHandles.cpp).

#include "platform/messages/WindowHandles.h"

#include <cstdint>
#include <functional>

namespace WindowHandles {

// Windows of other processes. The host makes windows in its own process only,
// so it learns of others only through a lookup installed here (tests install
// one to reach the code that must refuse them): the process of the window
// behind a handle, or 0 when the handle names none. Such windows can be asked
// for their process, never hooked or drawn. An empty lookup (the program's):
// none.
using OtherProcessWindows = std::function<std::uint32_t(HWND window)>;
void setOtherProcessWindows(OtherProcessWindows lookup);

}  // namespace WindowHandles
