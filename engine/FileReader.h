#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Outcome of checksumming one file with the block reader.
struct FileCrcResult {
    enum class Status { Ok, Failed, Abandoned };
    Status status = Status::Ok;
    std::string text;              // 8 upper-case hex digits when Ok (empty from fileBytes), else empty
    std::int32_t errorNumber = 0;  // errno, or a HostErrors number
    std::string errorDescription;  // strerror text, or the host's text
    std::uint64_t bytes = 0;       // when Ok: the bytes read
};

// How far one read has come: bytes hashed so far, and the size the opened
// file reported (none for pipes, devices, pseudo-files).
struct ReadProgress {
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total;
};
// Asked after every block; returning false abandons the checksum (file closed,
// no result, no error).
using KeepGoing = bool (*)(void* context, const ReadProgress& progress);

// The question with its context, as the callers of a reader pass it on.
struct ReadHook {
    KeepGoing keepGoing = nullptr;
    void* context = nullptr;
};

// Where a reader also hands every byte it reads, in file order, in pieces of
// any size: a digest made from the same read as the checksum, so a file is
// read once for both. Called from one thread at a time, in file order: with
// the CRC-32 of a regular file longer than one read, from a thread of the
// reader's own that hashes beside the engine (it has stopped before the
// reader returns); otherwise on the caller's thread. An exception it throws
// ends the read on the caller's thread, as there.
struct ByteSink {
    void (*consume)(void* context, const std::uint8_t* data, std::size_t size) = nullptr;
    void* context = nullptr;
    // Told once, when the reader has opened what it reads and before any
    // byte: whether it is a regular file with a size, which can be read
    // again (a pipe, a device, a pseudo-file gives its bytes once). May be
    // null.
    void (*opened)(void* context, bool rereadable) = nullptr;
};

// What a reader of a path takes once it has opened it.
enum class FileKinds : std::uint8_t {
    Any,          // whatever the path names (pipes, devices and pseudo-files are read to their end)
    RegularOnly,  // a regular file; anything else fails with kNotRegularFile, unread
};
// The failure of a path that RegularOnly refuses: a pipe, device, socket or
// folder, as the descriptor the reader opened tells (never a second look at
// the name, which may have changed in between). No errno or host error
// number is negative.
inline constexpr std::int32_t kNotRegularFile = -1;

// Reads the file at path (taken exactly as given) in the 2048-byte block
// pattern, one call of the CRC kernel (crcUpdate) per block with a yield to
// the host before it, and returns its checksum text.
// The path is opened first, without waiting (a FIFO with no writer must not
// freeze the caller), and what was opened decides how it is read: a regular
// file with a length is read to the length its descriptor reports then
// (error 62 if it turns out shorter); pipes, devices, pseudo-files and
// regular files of length 0 are read to their end, an endless one until
// keepGoing says stop. No bytes give "00000000". Sizes are 64-bit.
// With a sink, every byte also goes to it (on a second thread, beside the
// CRC-32, since the sink's hashing is the slow part). With
// FileKinds::RegularOnly, only a regular file is read. With folder (the
// descriptor of an open folder, POSIX only), path is a name within it, found
// without looking up every folder above it again.
FileCrcResult fileCrc32(const std::string& path, KeepGoing keepGoing = nullptr, void* context = nullptr,
                        const ByteSink* sink = nullptr, FileKinds kinds = FileKinds::Any, int folder = -1);

// Reads an already open descriptor (standard input, say) to its end in the
// same block pattern as a pipe given by path. The descriptor stays open and
// keeps its flags; a blocking one simply blocks in read(). A regular file
// reports as its total the bytes from its current offset to its end. On
// Windows fd is a C runtime descriptor, read through its handle.
FileCrcResult streamCrc32(int fd, KeepGoing keepGoing = nullptr, void* context = nullptr,
                          const ByteSink* sink = nullptr);

// Read like fileCrc32 and streamCrc32 with the same failures, but the bytes
// go only to the sink (a digest on its own: no CRC-32). A regular
// file is read ahead on a second thread while the sink hashes the piece
// before. Yields to the host and asks keepGoing after every piece the sink
// took (at most 64 KiB). The result's text is empty.
FileCrcResult fileBytes(const std::string& path, const ByteSink& sink, KeepGoing keepGoing = nullptr,
                        void* context = nullptr, FileKinds kinds = FileKinds::Any, int folder = -1);
FileCrcResult streamBytes(int fd, const ByteSink& sink, KeepGoing keepGoing = nullptr, void* context = nullptr);
