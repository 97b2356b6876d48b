#pragma once

#include <Qt>

// The host's codes for mouse buttons, shift keys and keys, as a user
// control's events deliver them.
namespace HostInput {

int hostButton(Qt::MouseButton button);                     // 1 left, 2 right, 4 middle, else 0
int hostButtons(Qt::MouseButtons buttons);                  // the same bits, or-ed
int hostShift(Qt::KeyboardModifiers modifiers);             // 1 Shift, 2 Ctrl, 4 Alt
int hostKeyCode(int key);                                   // the host's key code of a Qt key, 0 when it has none
int hostKeyCode(int key, Qt::KeyboardModifiers modifiers);  // the same, keypad keys told apart

}  // namespace HostInput
