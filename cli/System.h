#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What velko-crc32sum needs from the operating system, one implementation per
// system (SystemPosix.cpp, SystemWindows.cpp): its arguments, the standard
// streams and the terminal, opening a checksum list, and the shape of paths.
// Text is UTF-8 throughout.
namespace crcsum::sys {

// Readies the standard streams (binary on Windows: "\n" stays "\n") and
// returns the arguments after the program's name (on Windows from the wide
// command line, so that any name survives).
std::vector<std::string> start(int argc, char** argv);

// Writes to standard output or standard error. A Windows console is given the
// text as wide characters; a file or pipe gets the bytes as they are.
void writeOut(std::string_view text);
void writeErr(std::string_view text);

// Whether standard error is a terminal (the progress line goes there only
// then), and its width in columns, 0 when it cannot be told.
bool errorIsTerminal();
int errorWidth();

// While a progress line is on the terminal, an interruption (Ctrl-C, hang-up,
// termination) first takes it away, then ends the program as the
// interruption would have. shown says whether a line is on the terminal now.
void eraseLineOnInterrupt(int width);
void setLineShown(bool shown);

// A file opened for reading: a C descriptor, or the error.
struct Opened {
    int fd = -1;
    int error = 0;  // errno, as a Linux build reports it
};
Opened openForReading(const std::string& path);
// Up to size bytes; 0 at the end, -errno on failure.
long readSome(int fd, char* into, std::size_t size);
void closeFile(int fd);

// The words for an errno value, as a Linux build prints them.
std::string errorText(int number);

// A path that does not depend on the current folder.
bool isAbsolute(std::string_view path);
// The length of the folder part of path, its last separator included.
std::size_t folderLength(std::string_view path);

}  // namespace crcsum::sys
