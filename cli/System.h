#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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
// Standard output is written at once, with no buffer of its own in between.
void writeOut(std::string_view text);
void writeErr(std::string_view text);
// 0 when everything given to writeOut was written, else the errno of the
// first failure.
int finishOutput();

// How many processors this process may run on: those of its affinity, which
// taskset or a container's CPU set narrows, rather than all the machine's;
// at least 1.
unsigned usableProcessors();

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

// A file opened for reading: a C descriptor, or the error.
struct Opened {
    int fd = -1;
    int error = 0;            // errno, as a Linux build reports it
    bool notRegular = false;  // openRegularFile found something else there
};
Opened openForReading(const std::string& path);
// Opens path without waiting (a FIFO put there must not hold the run) and
// keeps it only if the descriptor is a regular file, which then reads as
// usual; anything else is closed unread (notRegular).
Opened openRegularFile(const std::string& path);
// Up to size bytes; 0 at the end, -errno on failure.
long readSome(int fd, char* into, std::size_t size);
// Whether reading fd now would wait for its writer (a pipe or a terminal
// with nothing in it yet); never for a file.
bool inputWaiting(int fd);
// Where an open descriptor stands, when it is a regular file, which can be
// read again from there; -1 for anything else (a pipe, a terminal).
std::int64_t rereadPoint(int fd);
// Back to where rereadPoint said; false when it cannot be.
bool seekTo(int fd, std::int64_t offset);
void closeFile(int fd);

// A folder held open while its files are read, so that each is opened by its
// own name within it instead of being looked up through every folder of its
// path again. Closed with its last owner.
class FolderHandle {
public:
    // The folder at path, or null when it is not held (it cannot be opened,
    // the system has no such thing, or a share of the descriptors the
    // process may have is held already: the files need them more, and a
    // file is still read by its whole path).
    static std::shared_ptr<const FolderHandle> hold(const std::string& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return fd_; }

private:
    explicit FolderHandle(int fd) : fd_(fd) {}
    int fd_;
};

// What a folder entry is. A link is told apart only when links are not
// followed; Unknown when the listing does not say (the caller asks inspect()).
enum class EntryKind : std::uint8_t { File, Folder, Link, Other, Unknown };

// A file or folder's identity, the same for every name it is reached by.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const FileId&) const = default;
};

struct Inspected {
    int error = 0;  // errno when it could not be looked at
    EntryKind kind = EntryKind::Unknown;
    FileId id;
};
// What is at path; through a symbolic link (to its end) when follow is set.
Inspected inspect(const std::string& path, bool follow);

// Calls add(name, kind) for every entry of the folder at path except "." and
// "..", in the order the system lists them. Returns 0, or the errno that
// stopped the listing. A name the system cannot give as UTF-8 (Windows only)
// comes with an empty name.
template <typename Add>
int listFolder(const std::string& path, Add&& add);

// The words for an errno value, as a Linux build prints them.
std::string errorText(int number);

// A path that does not depend on the current folder.
bool isAbsolute(std::string_view path);
// The length of the folder part of path, its last separator included.
std::size_t folderLength(std::string_view path);

// listFolder's implementation, one per system.
using FolderEntrySink = void (*)(void* context, std::string_view name, EntryKind kind);
int listFolderInto(const std::string& path, FolderEntrySink sink, void* context);

template <typename Add>
int listFolder(const std::string& path, Add&& add) {
    return listFolderInto(
        path,
        [](void* context, std::string_view name, EntryKind kind) {
            (*static_cast<std::remove_reference_t<Add>*>(context))(name, kind);
        },
        &add);
}

}  // namespace crcsum::sys
