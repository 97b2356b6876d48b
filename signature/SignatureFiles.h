#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The files around a signature: reading a small one whole (a signature, a
// key), and finding the signature published beside a list or a file.
namespace signature {

struct SmallFile {
    std::string bytes;
    int error = 0;            // errno when it could not be read
    bool notRegular = false;  // a folder, pipe or device: never read
    bool tooLarge = false;    // larger than the limit: not read
    std::uint64_t size = 0;   // its size as the file system gives it
    bool ok() const { return !error && !notRegular && !tooLarge; }
};

// A regular file of at most `limit` bytes, read whole. A pipe or device is
// not opened for reading (nothing waits on a writer); a file that grows past
// the limit while it is read counts as too large.
SmallFile readSmallFile(const std::string& path, std::uint64_t limit);

// Writes all of `bytes` to a descriptor; 0, or the errno of the failure.
int writeAll(int fd, std::string_view bytes);
// Makes a new file readable by us alone (it must not exist) holding
// `bytes`; 0, or the errno of the failure.
int writeNewFile(const std::string& path, std::string_view bytes);

// What a signature beside a path signs: a checksum list, whose signature is
// LIST.sign (Debian), LIST.gpg (Ubuntu), LIST.sig or LIST.asc, or a file
// itself, signed as FILE.sig or FILE.asc.
enum class Signed { List, File };

// The first of those names that is a regular file in the same folder as
// `path`. A link counts only when it ends at a file in that same folder:
// nothing outside the folder is read or followed. Nothing when none is there.
std::optional<std::string> signatureBeside(const std::string& path, Signed what);

}  // namespace signature
