#pragma once

// Screen readers see every form as a frame (a top-level window), not as a
// filler: installs the interface once per program.
void installFormAccessible();
