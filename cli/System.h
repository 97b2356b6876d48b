#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What velko-crc32sum needs from the operating system, one implementation per
// system (SystemPosix.cpp, SystemWindows.cpp): its arguments, the standard
// streams and the terminal, and reading a checksum list as it comes. Files,
// folders and paths are the checking core's (engine/System.h). Text is UTF-8
// throughout.
namespace crcsum::sys {

// Readies the standard streams (binary on Windows: "\n" stays "\n") and
// returns the arguments after the program's name (on Windows from the wide
// command line, so that any name survives).
std::vector<std::string> start(int argc, char** argv);

// Writes to standard output or standard error. A Windows console is given the
// text as wide characters; a file or pipe gets the bytes as they are.
// Standard output is written at once, with no buffer of its own in between.
void writeOut(std::string_view text);
void writeErr(std::string_view text);
// 0 when everything given to writeOut was written, else the errno of the
// first failure.
int finishOutput();

// Whether standard error is a terminal (the progress line goes there only
// then), and its width in columns, 0 when it cannot be told.
bool errorIsTerminal();
bool outputIsTerminal();
int errorWidth();
// Whether the open descriptor fd (a list being read) is a terminal.
bool isTerminal(int fd);

// While a progress line is on the terminal, an interruption (Ctrl-C, hang-up,
// termination) first takes it away, then ends the program as the
// interruption would have. shown says whether a line may be on the terminal:
// set before a line is drawn and cleared only once it has been erased, so an
// interruption at any moment between leaves none behind.
void eraseLineOnInterrupt(int width);
void setLineShown(bool shown);

// While one lives, an interruption (Ctrl-C, a hang-up, termination) stops
// the signature check that runs, rather than ending the program at once,
// and is held: when it goes, once the check has removed what it made and
// its verifier is gone, the program ends as the interruption would have
// ended it. An interruption the program ignores (nohup) stays ignored.
class HeldInterruptions {
public:
    HeldInterruptions();
    ~HeldInterruptions();
    HeldInterruptions(const HeldInterruptions&) = delete;
    HeldInterruptions& operator=(const HeldInterruptions&) = delete;
};

// Whether reading fd now would wait for its writer (a pipe or a terminal
// with nothing in it yet); never for a file.
bool inputWaiting(int fd);
// Where an open descriptor stands, when it is a regular file, which can be
// read again from there; -1 for anything else (a pipe, a terminal).
std::int64_t rereadPoint(int fd);
// Back to where rereadPoint said; false when it cannot be.
bool seekTo(int fd, std::int64_t offset);
}  // namespace crcsum::sys
