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

    // What checking a list's entry needs besides the first digest.
    struct Listed {
        std::string expected;  // the list's digits, as written
        // The algorithms that may have made them, most likely first; none
        // for a CRC-32. Tried as nextRead (engine/Candidates.h) says.
        std::vector<DigestAlgorithm> candidates;
        std::string fallback;  // where to look when nothing is at path: the list's folder
    };
    // The result of reading one file, computed by the pool.
    struct File {
        std::string path;
        std::string name;
        std::optional<DigestAlgorithm> digest;  // none: the CRC-32
        bool listEntry = false;                 // named by a checksum list
        Outcome outcome;
        bool matched = false;  // a list's entry read: its checksum is the listed one
        RunReading reading;
        Listed listed;
        // The folder a walk found it in, while that is held open.
        std::shared_ptr<const os::FolderHandle> folder;
        std::size_t leaf = 0;
    };
    using Report = std::function<void(File&)>;

    // Where a file's name came from: an operand "-" is standard input, and a
    // list's name written with backslashes is also tried with slashes.
    enum class Source { Walk, Operand, List };
    // Reads path, then hands the file to report, in the order of the calls.
    // Once output has failed, nothing more is read or reported.
    // A walk's file comes with its folder when that is held open.
    void read(std::string path, std::string name, std::optional<DigestAlgorithm> digest, Source source, Report report,
              Listed listed = {}, std::shared_ptr<const os::FolderHandle> folder = {}, std::size_t leaf = 0);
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
