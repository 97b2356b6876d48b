#pragma once

// Starts reading the system's font configuration on a worker thread. Called
// before the application object is made, it lets the longest part of setting
// up the first text (fontconfig reading its configuration and font cache,
// about 3 ms) run beside the toolkit's own start instead of after it;
// installFontSubstitutes then fills the toolkit's font database on a worker
// once that is done.
void startFontWarmUp();

// Maps the faces the windows ask for to installed faces of close metrics.
void installFontSubstitutes();

// The system's font configuration read into memory, where the toolkit's font
// database will look for it; safe on any thread. The one part that differs
// by system: fontconfig on Linux (FontsFontconfig.cpp), nothing on Windows,
// whose fonts the toolkit lists itself (FontsWindows.cpp).
void readSystemFontConfiguration();
