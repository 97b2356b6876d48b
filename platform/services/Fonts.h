#pragma once

// Maps the faces the windows ask for to installed faces of close metrics.
void installFontSubstitutes();
