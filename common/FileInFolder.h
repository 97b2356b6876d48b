#pragma once

#include <filesystem>
#include <system_error>

// Whether `candidate` is a regular file in `folder`: itself, or a symbolic
// link that ends at a regular file whose folder is that same folder. A file
// found by its name beside another (a checksum list beside a download, a
// signature beside a list) is read only so: nothing outside the folder is
// ever reached through a link.
inline bool isFileInFolder(const std::filesystem::path& candidate, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status own = fs::symlink_status(candidate, error);
    if (error)
        return false;
    if (fs::is_regular_file(own))
        return true;
    if (!fs::is_symlink(own))
        return false;
    const fs::path target = fs::canonical(candidate, error);
    if (error)
        return false;
    const fs::path home = fs::canonical(folder, error);
    if (error || target.parent_path() != home)
        return false;
    return fs::is_regular_file(fs::status(target, error)) && !error;
}
