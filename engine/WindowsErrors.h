#pragma once

#include <cstdint>

// The Windows reader reports its failures with the error numbers and words a
// Linux build prints for the same situation ("2 - No such file or directory"),
// so both builds show, and list files and scripts see, one set of errors.
// Plain data, built on every system so that the words can be checked against
// the Linux C library's own.
namespace windowserrors {

struct Errno {
    int number;        // the Linux errno value
    const char* text;  // Linux's words for it
};

// The errno for a Windows error code (GetLastError). A code with no closer
// match is an input/output error.
Errno fromWindowsCode(std::uint32_t code);

// Linux's words for one of the errno values fromWindowsCode gives, and for
// EISDIR; nullptr for any other number.
const char* linuxText(int number);

inline constexpr int kIoError = 5;           // EIO
inline constexpr int kNoEntry = 2;           // ENOENT
inline constexpr int kExists = 17;           // EEXIST
inline constexpr int kIsDirectory = 21;      // EISDIR
inline constexpr int kInvalidSequence = 84;  // EILSEQ

}  // namespace windowserrors
