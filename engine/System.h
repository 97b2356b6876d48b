#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// What the checking core needs from the operating system besides reading a
// file's blocks (FileReader.h), one implementation per system
// (SystemPosix.cpp, SystemWindows.cpp): opening a file again, looking at and
// listing folders, the processors the process may run on, and writing a
// new file whole. Text is UTF-8 throughout; error numbers are errno values
// as a Linux build reports them.
namespace os {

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
void closeFile(int fd);

// The words for an errno value, as a Linux build prints them.
std::string errorText(int number);

// How many processors this process may run on: those of its affinity, which
// taskset or a container's CPU set narrows, rather than all the machine's;
// at least 1.
unsigned usableProcessors();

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

// The size of the regular file at path (through links); nothing for anything
// else or when it cannot be looked at. One look, nothing opened: what a
// progress bar is told ahead of the reading.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

// Calls add(name, kind) for every entry of the folder at path except "." and
// "..", in the order the system lists them. Returns 0, or the errno that
// stopped the listing. A name the system cannot give as UTF-8 (Windows only)
// comes with an empty name.
template <typename Add>
int listFolder(const std::string& path, Add&& add);

// Writes bytes as the file at path, whole or not at all: into a new file
// beside it, which then takes path's name in one step; an existing file at
// path is replaced only when replace says so (else EEXIST, and nothing is
// written). 0, or the errno.
int writeWholeFile(const std::string& path, std::string_view bytes, bool replace);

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

}  // namespace os
