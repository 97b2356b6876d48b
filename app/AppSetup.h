#pragma once

// Everything the windows need from the host before the first one loads:
// the version, the user controls they are built from, font substitutes and
// the engine's yield. Shared by main() and the tests.
void registerUserControls();
void setUpHost();
