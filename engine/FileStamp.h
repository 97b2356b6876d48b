#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells, without reading a file again, whether it is still the one that
// was read: its size, its modification and status-change times and which
// file it is. A digest computed later counts for an earlier checksum only
// while the stamp stays the same.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // status change (POSIX ctime); 0 where unknown
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (links followed, as reading follows them);
// nothing when it cannot be had.
std::optional<FileStamp> fileStamp(const std::string& path);
