#pragma once

// Gives the heap memory the program has freed back to the system, where the
// C library keeps it for reuse otherwise (glibc's malloc_trim); does nothing
// where the library offers no such call. Building a window frees a good
// deal (its definition, the font configuration's parse, the pictures'
// decoders); given back before a large allocation, that memory does not add
// to the program's peak.
void returnFreedMemory();
