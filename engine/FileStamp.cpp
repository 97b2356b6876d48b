/*
 * Builds a FileStamp from the file system's metadata, through std::filesystem on Windows and stat
 * elsewhere; only one of the two definitions is compiled. Both give nullopt as soon as a query
 * fails, so a caller gets no half-filled stamp.
 */
#include "engine/FileStamp.h"

#ifdef _WIN32
#include <chrono>
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

std::optional<FileStamp> fileStamp(const std::string& path) {
    // Paths are UTF-8 here, as the Windows reader takes them.
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const auto size = std::filesystem::file_size(p, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(p, error);
    if (error) return std::nullopt;
    FileStamp s;
    s.size = size;
    // Counted from the file clock's own epoch: fit for comparing stamps, not as a calendar time.
    // changedNs, device and inode stay 0 here.
    s.modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return s;
}

#else

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

#endif
