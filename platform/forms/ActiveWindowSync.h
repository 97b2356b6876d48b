#pragma once

// Keeps the widgets' active window the window that has the keyboard.
//
// Qt 6.4 lets the widgets' active window follow the window system's only
// while no popup is open; an activation that arrives meanwhile is dropped
// and never made up for. A file dialog whose completion list is still open
// when Enter closes it (as with a screen reader, which holds every key
// until it has seen it) then leaves its owner with the keyboard but
// inactive: no key reaches it. From the first call on, whenever the
// keyboard's window changes or a popup closes, the widgets' active window
// is made the keyboard's once no popup is open.
void installActiveWindowSync();
