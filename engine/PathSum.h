#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Digest.h"
#include "engine/FileReader.h"

// The checksum of one file by its path, or of a descriptor already open, with
// the CRC-32 or the digests asked for: what every run over files here reads
// a file with (velko-crc32sum's sums and checks, the list window's).

// What to compute for a file: the digests named, or (none named) the CRC-32.
using Wanted = std::span<const DigestAlgorithm>;

struct SumResult {
    bool ok = false;
    std::string upperHex;              // when ok: the CRC-32's 8 digits, or the first digest's
    std::vector<DigestValue> digests;  // when ok and digests were asked for
    int number = 0;                    // errno, a HostErrors number or kNotRegularFile
    std::string description;
    std::uint64_t bytes = 0;  // when ok: the bytes read
    bool abandoned = false;   // the hook's question said stop: no result, no error
};

// Where a file may be opened without its whole path being looked up again:
// the path from `leaf` on, within the open folder `folder` (-1: none).
struct OpenFrom {
    int folder = -1;
    std::size_t leaf = 0;
};

// A file by its path, taken as it stands ("-" is a file called "-"). The
// reader reads pipes, devices and /proc files to their end itself, unless
// kinds asks for a regular file only. A regular file that ends before the
// size it states (a page-cache file in /sys says 4096 bytes and holds 23) is
// read again, to its end, as every other checksum tool reads it.
// With keptIfRereadable, only that many of the digests wanted (the first
// ones) are computed when the file turns out to be one that can be read
// again, as the reader finds it once open; all of them otherwise.
inline constexpr std::size_t kAllWanted = static_cast<std::size_t>(-1);
SumResult checksumPath(const std::string& path, Wanted wanted, ReadHook hook, FileKinds kinds = FileKinds::Any,
                       OpenFrom from = {}, std::size_t keptIfRereadable = kAllWanted);

// An open descriptor read to its end from where it stands (standard input,
// say); it stays open.
SumResult checksumOpen(int fd, Wanted wanted, ReadHook hook);

// A file a list names, by its path, which ends with the name as listed:
// lists made on Windows separate folders with "\\", so such a name is also
// tried with "/" when nothing is at path.
SumResult checksumListed(const std::string& path, const std::string& name, Wanted wanted, ReadHook hook,
                         FileKinds kinds = FileKinds::Any, std::size_t keptIfRereadable = kAllWanted);
