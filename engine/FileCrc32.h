#pragma once

// The reader's former name, kept only until the command line's includes say
// engine/FileReader.h; nothing else includes it.
#include "engine/FileReader.h"
