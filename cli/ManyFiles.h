#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/FileSum.h"
#include "cli/Options.h"
#include "cli/ProgressPolicy.h"
#include "cli/System.h"
#include "engine/EntryCheck.h"
#include "engine/System.h"
#include "engine/OrderedPool.h"

namespace crcsum {

// The files and bytes of a run of many files, on one progress line. Readers
// add bytes from their threads; the line is drawn from the main thread.
class RunProgress {
public:
    explicit RunProgress(const ProgressPolicy& policy) : meter_(policy.start("0 files")) {}

    bool shown() const { return meter_ && meter_->shown(); }
    // Whether there is a line to count bytes for at all.
    bool counting() const { return meter_ != nullptr; }
    void addBytes(std::uint64_t n) { bytes_.fetch_add(n, std::memory_order_relaxed); }
    void fileDone();
    // From a reader on the main thread, per block: cheap.
    void tick();
    // While the main thread waits for a file: the line moves on even when
    // no byte came.
    void refresh();
    void erase() {
        if (meter_) meter_->finish();
    }

private:
    std::unique_ptr<ProgressMeter> meter_;
    std::atomic<std::uint64_t> bytes_{0};
    std::uint64_t files_ = 0;
    std::uint64_t labelled_ = 0;

    void label();
};

// One file's reading within a run: its bytes go to the run's count, when
// there is a progress line. A reader thread adds them now and then, not
// after every block: the count is shared by every reader, and a write to it
// per block made the cores fight over it for longer than a small file takes
// to read.
struct RunReading {
    // A reader thread adds what it has read once this much has gathered,
    // and at the file's end.
    static constexpr std::uint64_t kAddEvery = 1 << 20;

    RunProgress* run = nullptr;
    bool onMainThread = false;  // the line may be drawn from here
    std::uint64_t seen = 0;     // bytes read so far
    std::uint64_t counted = 0;  // of them, added to the run's count

    static bool advance(void* context, const ReadProgress& progress);
    // Adds what is left to the run's count, once the file is read.
    void settle();
    Reading reading() { return run ? Reading{&RunReading::advance, this} : Reading{}; }
};

// A run over many files: files are read by the pool, in parallel, and each
// result is handed on in order; one progress line counts them all.
class ManyFiles {
public:
    ManyFiles(const Options& o, const ProgressPolicy& policy);
    ~ManyFiles();

    // The result of reading one file, computed by the pool.
    struct File {
        std::string path;
        std::string name;
        std::optional<DigestAlgorithm> digest;  // none: the CRC-32
        bool listEntry = false;                 // named by a checksum list
        Outcome outcome;
        ListedEntry entry;    // a list's entry (path and name are entry's)
        EntryResult checked;  // a list's entry read
        RunReading reading;
        // The folder a walk found it in, while that is held open.
        std::shared_ptr<const os::FolderHandle> folder;
        std::size_t leaf = 0;
    };
    using Report = std::function<void(File&)>;

    // Where a file's name came from: an operand "-" is standard input.
    enum class Source { Walk, Operand };
    // Reads path, then hands the file to report, in the order of the calls.
    // Once output has failed, nothing more is read or reported.
    // A walk's file comes with its folder when that is held open.
    void read(std::string path, std::string name, std::optional<DigestAlgorithm> digest, Source source, Report report,
              std::shared_ptr<const os::FolderHandle> folder = {}, std::size_t leaf = 0);
    // Checks a list's entry (engine/EntryCheck.h), then hands it to report,
    // in the same order.
    void check(ListedEntry entry, Report report);
    // Something said in its place among the files.
    void say(std::function<void()> message);
    // Everything read and reported.
    void finish();
    // Everything read, reported and written out, before the run waits for a
    // person to type more.
    void catchUp();

private:
    // A file with what reading and reporting it need. Each is used again for
    // a later file once handed on: a run allocates a window's worth, not one
    // per file, and a reader never frees memory the adding thread allocated
    // (which made the threads wait on each other in the allocator).
    struct Piece {
        File file;
        Report report;
        bool operand = false;
        FileKinds kinds = FileKinds::Any;
    };
    Piece& takePiece();
    // Hands piece to the pool: read on a reader, reported here.
    void add(Piece& piece);
    void whileWaiting();

    RunProgress progress_;
    unsigned readers_;
    // On the adding thread only. Made before the pool, so they outlive the
    // reader threads.
    std::vector<std::unique_ptr<Piece>> pieces_;
    std::vector<Piece*> spare_;
    OrderedPool pool_;
};

}  // namespace crcsum
