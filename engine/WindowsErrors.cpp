#include "engine/WindowsErrors.h"

#include "engine/testing/EngineTesting.h"

#include <iterator>

namespace windowserrors {

namespace {

// Linux's errno values and words. The numbers differ from the Windows C
// runtime's for some (ENAMETOOLONG, ELOOP, EILSEQ), so they are spelled out.
struct Known {
    int number;
    const char* text;
};
constexpr Known kTexts[] = {
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {5, "Input/output error"},
    {6, "No such device or address"},
    {9, "Bad file descriptor"},
    {12, "Cannot allocate memory"},
    {13, "Permission denied"},
    {16, "Device or resource busy"},
    {17, "File exists"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {24, "Too many open files"},
    {28, "No space left on device"},
    {30, "Read-only file system"},
    {32, "Broken pipe"},
    {36, "File name too long"},
    {40, "Too many levels of symbolic links"},
    {84, "Invalid or incomplete multibyte or wide character"},
    {95, "Operation not supported"},
};

constexpr int kIo = 5;

// Windows error codes (winerror.h values) and the errno a Linux build gives
// in the same situation.
struct Mapping {
    std::uint32_t code;
    int number;
};
constexpr Mapping kMappings[] = {
    {1, 22},     // ERROR_INVALID_FUNCTION
    {2, 2},      // ERROR_FILE_NOT_FOUND
    {3, 2},      // ERROR_PATH_NOT_FOUND
    {4, 24},     // ERROR_TOO_MANY_OPEN_FILES
    {5, 13},     // ERROR_ACCESS_DENIED
    {6, 9},      // ERROR_INVALID_HANDLE
    {8, 12},     // ERROR_NOT_ENOUGH_MEMORY
    {14, 12},    // ERROR_OUTOFMEMORY
    {15, 2},     // ERROR_INVALID_DRIVE
    {19, 30},    // ERROR_WRITE_PROTECT
    {21, 5},     // ERROR_NOT_READY
    {23, 5},     // ERROR_CRC
    {30, 5},     // ERROR_READ_FAULT
    {31, 5},     // ERROR_GEN_FAILURE
    {32, 13},    // ERROR_SHARING_VIOLATION: another program holds the file
    {33, 13},    // ERROR_LOCK_VIOLATION
    {39, 28},    // ERROR_HANDLE_DISK_FULL
    {50, 95},    // ERROR_NOT_SUPPORTED
    {53, 2},     // ERROR_BAD_NETPATH
    {67, 2},     // ERROR_BAD_NET_NAME
    {80, 17},    // ERROR_FILE_EXISTS
    {87, 22},    // ERROR_INVALID_PARAMETER
    {109, 32},   // ERROR_BROKEN_PIPE
    {112, 28},   // ERROR_DISK_FULL
    {123, 2},    // ERROR_INVALID_NAME: no file can have that name
    {161, 2},    // ERROR_BAD_PATHNAME
    {183, 17},   // ERROR_ALREADY_EXISTS
    {206, 36},   // ERROR_FILENAME_EXCED_RANGE
    {231, 16},   // ERROR_PIPE_BUSY
    {232, 32},   // ERROR_NO_DATA: the pipe is being closed
    {267, 20},   // ERROR_DIRECTORY
    {1113, 84},  // ERROR_NO_UNICODE_TRANSLATION
    {1117, 5},   // ERROR_IO_DEVICE
    {1167, 6},   // ERROR_DEVICE_NOT_CONNECTED
    {1920, 13},  // ERROR_CANT_ACCESS_FILE
    {1921, 40},  // ERROR_CANT_RESOLVE_FILENAME: a link that loops
};

const char* textOf(int number) {
    for (const Known& k : kTexts)
        if (k.number == number) return k.text;
    return nullptr;
}

}  // namespace

Errno fromWindowsCode(std::uint32_t code) {
    int number = kIo;
    for (const Mapping& m : kMappings)
        if (m.code == code) number = m.number;
    return {number, textOf(number)};
}

const char* linuxText(int number) { return textOf(number); }

std::vector<int> knownNumbers() {
    std::vector<int> v;
    for (const Known& k : kTexts) v.push_back(k.number);
    return v;
}

}  // namespace windowserrors
