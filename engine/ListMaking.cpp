/*
 * Turns chosen files and folders into the lines and notes of a new checksum list. ListMaking::run
 * puts one piece in an OrderedPool for each file found and each walk note: reader threads compute
 * the checksums, and the hand-on callbacks turn the results into items in the order the pieces
 * were added. Names go through nameInList, so that lines, notes and the test that leaves out the
 * list itself share one form. The gauge is what run(), the readers and the callers of stop() and
 * progress() have in common.
 */
#include "engine/ListMaking.h"

#include "common/AsciiCase.h"
#include "engine/OrderedPool.h"
#include "engine/System.h"

SumLine sumLine(const SumResult& r, std::string_view name, OutputStyle style, std::optional<DigestAlgorithm> digest,
                bool upper, bool zero) {
    SumLine s;
    if (!r.ok) {
        // A pipe, device or socket where a regular file was asked for is
        // passed over; that fails nothing.
        s.failed = r.number != kNotRegularFile;
        s.note = escapeName(name) + ": " + (s.failed ? r.description : "not a regular file; skipped");
        return s;
    }
    const std::string_view tag = digest ? digestTag(*digest) : std::string_view("CRC32");
    // SFV lists carry upper-case checksums by custom.
    const bool inUpper = upper || style == OutputStyle::Sfv;
    std::optional<std::string> line =
        formatLine(style, inUpper ? r.upperHex : ascii::lower(r.upperHex), name, tag, zero);
    // No line comes back when the style cannot hold the name. That is a failure although the file
    // itself was read well.
    if (!line) {
        s.note = escapeName(name) + ": " + kSfvCannotHold;
        s.failed = true;
        return s;
    }
    s.line = std::move(*line);
    return s;
}

// Names in the step are printed as given, so the caller makes them relative to the list first.
// Kinds that leave failed unset end up counted as skipped, the others as failed. A File step gives
// an empty line and an empty note.
SumLine walkNote(const WalkStep& step) {
    SumLine s;
    const std::string name = escapeName(step.name);
    switch (step.kind) {
        case WalkStep::Kind::File: break;
        case WalkStep::Kind::Unreadable:
            s.note = name + ": " + os::errorText(step.error);
            s.failed = true;
            break;
        case WalkStep::Kind::Loop:
            s.note = name + ": link back to " + escapeName(step.loopTarget) + "; not followed";
            break;
        case WalkStep::Kind::NotRegular: s.note = name + ": not a regular file; skipped"; break;
        case WalkStep::Kind::BadName:
            s.note = name + ": a name in this folder cannot be written as UTF-8; that entry was skipped";
            s.failed = true;
            break;
    }
    return s;
}

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// A path as its root ("/", "C:" or nothing) and its folders and name, "."
// left out and ".." taken back where it can be.
struct Parts {
    std::string root;
    std::vector<std::string_view> names;
};

// Works on the text alone and asks the file system nothing: "/a/./b//../c" gives root "/" and
// names a, c. The names are views into path, which must outlive the result.
Parts partsOf(std::string_view path) {
    Parts p;
    std::size_t at = 0;
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':') {
        // In one case, so that "C:" and "c:" compare as the same root.
        p.root = ascii::lower(path.substr(0, 2));
        at = 2;
    }
#endif
    if (at < path.size() && isSeparator(path[at])) p.root += '/';
    while (at < path.size()) {
        while (at < path.size() && isSeparator(path[at])) ++at;
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        const std::string_view name = path.substr(at, end - at);
        // A ".." with no folder before it to take back is kept, so "a/../../b" becomes "..", "b".
        // The empty name after a trailing separator is dropped.
        if (name == ".." && !p.names.empty() && p.names.back() != "..")
            p.names.pop_back();
        else if (!name.empty() && name != ".")
            p.names.push_back(name);
        at = end;
    }
    return p;
}

bool sameName(std::string_view a, std::string_view b) {
#ifdef _WIN32
    return ascii::equalIgnoringCase(a, b);
#else
    return a == b;
#endif
}

}  // namespace

// Skips the folders both paths share, climbs out of the rest of folder, then goes down to the
// file: "/data/x/a.bin" for a list in "/data/lists" shares "data" and gives "../x/a.bin".
std::string nameInList(std::string_view path, std::string_view folder) {
    if (folder.empty()) return std::string(path);
    const Parts file = partsOf(path), in = partsOf(folder);
    // Also the way out when one path is absolute and the other relative, since their roots then
    // differ.
    if (file.root != in.root) return std::string(path);
    std::size_t common = 0;
    while (common < file.names.size() && common < in.names.size() && sameName(file.names[common], in.names[common]))
        ++common;
    // A folder above that ".." cannot name.
    for (std::size_t i = common; i < in.names.size(); ++i)
        if (in.names[i] == "..") return std::string(path);
    std::string name;
    for (std::size_t i = common; i < in.names.size(); ++i) name += "../";
    for (std::size_t i = common; i < file.names.size(); ++i) {
        name += file.names[i];
        if (i + 1 < file.names.size()) name += '/';
    }
    // Nothing is left when path is folder itself.
    return name.empty() ? std::string(".") : name;
}

struct ListMaking::Piece {
    explicit Piece(ReadGauge& gauge) : reading(gauge) {}
    std::string path;  // as read
    std::string name;  // as listed
    bool isFile = true;
    SumResult result;
    SumLine note;  // what a walk's step that is no file says
    std::shared_ptr<const os::FolderHandle> folder;
    std::size_t leaf = 0;
    ReadGauge::Reading reading;
};

ListMaking::ListMaking(Request request) : request_(std::move(request)) {}

ListMaking::~ListMaking() = default;

ListMaking::Summary ListMaking::run(const Events& events) {
    const auto start = std::chrono::steady_clock::now();
    gauge_.start();
    const unsigned jobs = request_.jobs ? request_.jobs : defaultJobs(os::usableProcessors());
    const std::size_t window = poolWindow(jobs);
    pieces_ = std::make_unique<GaugedPieces<Piece>>(gauge_, window);
    const std::optional<DigestAlgorithm> algorithm = request_.algorithm;
    const OutputStyle style = algorithm ? OutputStyle::Plain : OutputStyle::Sfv;
    // Points at the local algorithm, which the readers use through their copies of wanted. It must
    // therefore outlive the pool, which ends with the block below.
    const Wanted wanted = algorithm ? Wanted(&*algorithm, 1) : Wanted();
    // Brought to the same form as the walked names, so that plain comparison finds the list.
    // Without a list file it is empty and matches no walked file.
    const std::string listName =
        request_.listFile.empty() ? std::string() : nameInList(request_.listFile, request_.saveFolder);
    Summary summary;
    bool gap = false;  // a file was stopped: nothing after it is handed on
    {
        OrderedPool pool(poolReaders(jobs), window);
        // Makes the callback that hands one piece on. The pointer is captured by value because the
        // parameter is gone when the callback runs; the rest are references to locals of run()
        // that outlive the pool.
        const auto handOn = [&](Piece* piece) {
            return [&, piece] {
                Piece& p = *piece;
                if (p.isFile) gauge_.handedOn();
                gap = gap || (p.isFile && p.result.abandoned);
                if (!gap) {
                    // Must stay alive until events.item returns, as the item's line and note are
                    // views into it.
                    const SumLine s = p.isFile ? sumLine(p.result, p.name, style, algorithm) : p.note;
                    Item item;
                    item.name = p.name;
                    item.line = s.line;
                    item.note = s.note;
                    item.failed = s.failed;
                    item.bytes = p.isFile ? p.result.bytes : 0;
                    // A line counts as listed; without one, the failed flag decides between failed
                    // and skipped.
                    ++(!s.line.empty() ? summary.listed : s.failed ? summary.failed : summary.skipped);
                    summary.bytes += item.bytes;
                    if (events.item) events.item(item);
                }
                // The folder is let go as soon as its file is done with it.
                p.folder.reset();
                // Done even after a gap, when the piece itself is dropped.
                pieces_->handedOn(p, p.isFile);
            };
        };
        const auto addFile = [&](std::string path, std::string name, std::shared_ptr<const os::FolderHandle> folder,
                                 std::size_t leaf) {
            Piece& p = pieces_->take();
            p.isFile = true;
            // Cleared so that no abandoned flag or byte count from an earlier use of the piece can
            // reach this file.
            p.result = {};
            const std::optional<std::uint64_t> size =
                gauge_.looksAhead() ? os::regularFileSize(path) : std::optional<std::uint64_t>();
            gauge_.found(size);
            // Has to come before name is moved from below.
            p.reading.begin(name, size);
            p.path = std::move(path);
            p.name = std::move(name);
            p.folder = std::move(folder);
            p.leaf = leaf;
            pieces_->reading(p);
            pool.add(
                [this, &p, wanted] {
                    // Files still queued when stop() comes are marked abandoned without being
                    // opened, which makes the gap that ends the handing on.
                    if (gauge_.stopping()) {
                        p.result.abandoned = true;
                        return;
                    }
                    // Only a regular file is read, as the folder promised:
                    // one may have become a pipe since it was listed.
                    const OpenFrom from{p.folder ? p.folder->fd() : -1, p.leaf};
                    p.result = checksumPath(p.path, wanted, p.reading.hook(), FileKinds::RegularOnly, from);
                    p.reading.end(p.result.bytes);
                },
                handOn(&p));
        };
        // A note goes through the pool with no reading to do, only to keep its place among the
        // files around it.
        const auto addNote = [&](WalkStep& step) {
            Piece& p = pieces_->take();
            p.isFile = false;
            p.name = nameInList(step.name, request_.saveFolder);
            step.name = p.name;
            if (!step.loopTarget.empty()) step.loopTarget = nameInList(step.loopTarget, request_.saveFolder);
            p.note = walkNote(step);
            pool.add({}, handOn(&p));
        };
        for (const std::string& path : request_.paths) {
            if (gauge_.stopping()) break;
            const os::Inspected what = os::inspect(path, true);
            // A path that cannot be inspected is added as a file too: its reading then fails, and
            // the failure is reported in its turn.
            if (what.error != 0 || what.kind != os::EntryKind::Folder) {
                addFile(path, nameInList(path, request_.saveFolder), {}, 0);
                continue;
            }
            walkFolder(path, false, [&](WalkStep&& step) {
                if (step.kind != WalkStep::Kind::File) {
                    addNote(step);
                } else if (std::string name = nameInList(step.name, request_.saveFolder); name != listName) {
                    addFile(std::move(step.name), std::move(name), std::move(step.folder), step.leaf);
                }
                return !gauge_.stopping();
            });
        }
        // Left unsaid after a stop, because summary.stopped below relies on it.
        if (!gauge_.stopping()) gauge_.allFound();
        pool.finish();
    }
    gauge_.setCurrent(nullptr);
    // A stop() that came too late to cut anything off does not count: if the walk was over and no
    // file was abandoned, the list is complete.
    summary.stopped = gauge_.stopping() && (gap || !gauge_.progress().allFound);
    summary.took = std::chrono::steady_clock::now() - start;
    gauge_.finish();
    return summary;
}

WriteResult writeListFile(const std::string& path, std::string_view bytes, bool replace) {
    WriteResult r;
    r.error = os::writeWholeFile(path, bytes, replace);
    if (r.error != 0) r.words = os::errorText(r.error);
    return r;
}
