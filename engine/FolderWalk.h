#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/System.h"

// The entries of one folder, sorted by name, held compactly: a folder of a
// million entries costs its names and a few bytes each.
class FolderListing {
public:
    void add(std::string_view name, os::EntryKind kind);
    // Byte order of the names, so that the walk is the same on every system.
    void sortByName();
    std::size_t size() const { return order_.size(); }
    std::string_view name(std::size_t i) const;
    os::EntryKind kind(std::size_t i) const { return kinds_[order_[i]]; }

private:
    std::string names_;  // every name, each followed by a NUL
    std::vector<std::uint64_t> starts_;
    std::vector<os::EntryKind> kinds_;
    std::vector<std::uint32_t> order_;
};

// One thing the walk found, in walk order.
struct WalkStep {
    enum class Kind {
        File,        // to be read (a link to a file, or one that leads nowhere: the read says why)
        Unreadable,  // a folder that could not be listed: error says why
        Loop,        // a link back to a folder being walked (loopTarget), not followed
        NotRegular,  // a pipe, device or socket: never opened
        BadName,     // a name the system cannot give as UTF-8 (Windows), in folder `name`
    };
    Kind kind = Kind::File;
    std::string name;  // the path as printed: the folder as given, joined with "/"
    int error = 0;
    std::string loopTarget;
    // A file's folder, when it is held open: the file is opened as
    // name.substr(leaf) within it.
    std::shared_ptr<const os::FolderHandle> folder;
    std::size_t leaf = 0;
};

// Walks the folder `root` (named as the user gave it) depth first, each
// folder's entries in name order, and hands every step to visit; visit
// returns false to stop the walk. Links to files are followed; links to
// folders only when followFolderLinks. Only the folders on the way down are
// held, never the files already handed on.
void walkFolder(const std::string& root, bool followFolderLinks, const std::function<bool(WalkStep&&)>& visit);

// root joined with name: one "/" between them, none added after a trailing one.
std::string joinPath(std::string_view root, std::string_view name);
