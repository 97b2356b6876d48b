#include "engine/FolderWalk.h"

#include <algorithm>
#include <cstring>

using os::EntryKind;

void FolderListing::add(std::string_view name, EntryKind kind) {
    order_.push_back(static_cast<std::uint32_t>(kinds_.size()));
    starts_.push_back(names_.size());
    kinds_.push_back(kind);
    names_.append(name);
    names_.push_back('\0');
}

std::string_view FolderListing::name(std::size_t i) const {
    const std::size_t entry = order_[i];
    const std::size_t start = starts_[entry];
    const std::size_t end = entry + 1 < starts_.size() ? starts_[entry + 1] - 1 : names_.size() - 1;
    return std::string_view(names_).substr(start, end - start);
}

void FolderListing::sortByName() {
    const char* base = names_.data();
    // Names hold no NUL, so comparing them as C strings compares their bytes
    // (as unsigned, which is what strcmp does).
    std::sort(order_.begin(), order_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return std::strcmp(base + starts_[a], base + starts_[b]) < 0; });
}

std::string joinPath(std::string_view root, std::string_view name) {
    std::string path(root);
    if (!path.empty() && path.back() != '/'
#ifdef _WIN32
        && path.back() != '\\' && path.back() != ':'
#endif
    )
        path += '/';
    path += name;
    return path;
}

namespace {

WalkStep stepOf(WalkStep::Kind kind, std::string name, int error = 0, std::string loopTarget = {}) {
    WalkStep step;
    step.kind = kind;
    step.name = std::move(name);
    step.error = error;
    step.loopTarget = std::move(loopTarget);
    return step;
}

struct Frame {
    std::string path;
    os::FileId id;
    FolderListing listing;
    std::size_t next = 0;
    // Opened at its first file, held by the walk until it leaves the
    // folder and by each file until the file is handed on.
    std::shared_ptr<const os::FolderHandle> handle;
    bool triedHandle = false;
};

class Walk {
public:
    Walk(bool followFolderLinks, const std::function<bool(WalkStep&&)>& visit)
        : follow_(followFolderLinks), visit_(visit) {}

    void run(const std::string& root) {
        const os::Inspected top = os::inspect(root, true);
        if (!enter(root, top.id)) return;
        while (!frames_.empty() && !stopped_) {
            Frame& frame = frames_.back();
            if (frame.next == frame.listing.size()) {
                frames_.pop_back();
                continue;
            }
            const std::size_t i = frame.next++;
            // Copied out: entering a subfolder may move the frame.
            const EntryKind listed = frame.listing.kind(i);
            const std::string_view name = frame.listing.name(i);
            if (name.empty()) {
                say(stepOf(WalkStep::Kind::BadName, frame.path));
                continue;
            }
            step(joinPath(frame.path, name), listed, frames_.size() - 1);
        }
    }

private:
    // Lists a folder and puts it on the way down; false when it could not be.
    bool enter(const std::string& path, os::FileId id) {
        Frame frame{path, id, {}, 0, {}, false};
        const int error =
            os::listFolder(path, [&](std::string_view name, EntryKind kind) { frame.listing.add(name, kind); });
        if (error != 0) {
            say(stepOf(WalkStep::Kind::Unreadable, path, error));
            return false;
        }
        frame.listing.sortByName();
        frames_.push_back(std::move(frame));
        return true;
    }

    void step(std::string path, EntryKind kind, std::size_t inFrame) {
        if (kind == EntryKind::Unknown) {
            const os::Inspected here = os::inspect(path, false);
            // Gone since the listing: the read reports it.
            kind = here.error != 0 ? EntryKind::File : here.kind;
        }
        bool throughLink = false;
        os::FileId id;
        if (kind == EntryKind::Link) {
            const os::Inspected end = os::inspect(path, true);
            if (end.error != 0) {
                // A link that leads nowhere is read like any file and fails there.
                sayFile(std::move(path), inFrame);
                return;
            }
            if (end.kind == EntryKind::Folder && !follow_) return;
            throughLink = true;
            kind = end.kind;
            id = end.id;
        }
        switch (kind) {
            case EntryKind::File: sayFile(std::move(path), inFrame); return;
            case EntryKind::Other: say(stepOf(WalkStep::Kind::NotRegular, std::move(path))); return;
            case EntryKind::Folder: break;
            case EntryKind::Link:
            case EntryKind::Unknown: return;
        }
        if (!throughLink) id = os::inspect(path, false).id;
        // Without -L a folder is reached only by its own name, and a loop
        // needs a link (or a bind mount, which the same check catches).
        for (const Frame& above : frames_)
            if (above.id == id && id != os::FileId{}) {
                say(stepOf(WalkStep::Kind::Loop, std::move(path), 0, above.path));
                return;
            }
        enter(path, id);
    }

    void sayFile(std::string path, std::size_t inFrame) {
        Frame& frame = frames_[inFrame];
        if (!frame.triedHandle) {
            frame.triedHandle = true;
            frame.handle = os::FolderHandle::hold(frame.path);
        }
        WalkStep file = stepOf(WalkStep::Kind::File, std::move(path));
        if (frame.handle) {
            file.leaf = os::folderLength(file.name);
            file.folder = frame.handle;
        }
        say(std::move(file));
    }

    void say(WalkStep&& step) {
        if (!stopped_ && !visit_(std::move(step))) stopped_ = true;
    }

    bool follow_;
    const std::function<bool(WalkStep&&)>& visit_;
    std::vector<Frame> frames_;
    bool stopped_ = false;
};

}  // namespace

void walkFolder(const std::string& root, bool followFolderLinks, const std::function<bool(WalkStep&&)>& visit) {
    Walk(followFolderLinks, visit).run(root);
}
