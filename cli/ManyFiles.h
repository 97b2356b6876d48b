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
#include "cli/OrderedPool.h"
#include "cli/ProgressPolicy.h"

namespace crcsum {

// The files and bytes of a run of many files, on one progress line. Readers
// add bytes from their threads; the line is drawn from the main thread.
class RunProgress {
public:
    explicit RunProgress(const ProgressPolicy& policy) : meter_(policy.start("0 files")) {}

    bool shown() const { return meter_ && meter_->shown(); }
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

// One file's reading within a run: its bytes go to the run's count.
struct RunReading {
    RunProgress* run = nullptr;
    bool onMainThread = false;  // the line may be drawn from here
    std::uint64_t counted = 0;

    static bool advance(void* context, const ReadProgress& progress);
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
        std::string expected;                 // the list's digits, upper case
        std::vector<DigestAlgorithm> others;  // tried, in one more read, when the first does not match
        std::string fallback;                 // where to look when nothing is at path: the list's folder
    };
    // The result of reading one file, computed by the pool.
    struct File {
        std::string path;
        std::string name;
        std::optional<DigestAlgorithm> digest;  // none: the CRC-32
        bool listEntry = false;                 // named by a checksum list
        Outcome outcome;
        RunReading reading;
        Listed listed;
    };
    using Report = std::function<void(File&)>;

    // Where a file's name came from: an operand "-" is standard input, and a
    // list's name written with backslashes is also tried with slashes.
    enum class Source { Walk, Operand, List };
    // Reads path, then hands the file to report, in the order of the calls.
    // Once output has failed, nothing more is read or reported.
    void read(std::string path, std::string name, std::optional<DigestAlgorithm> digest, Source source, Report report,
              Listed listed = {});
    // Something said in its place among the files.
    void say(std::function<void()> message);
    // Everything read and reported.
    void finish();
    // Everything read, reported and written out, before the run waits for a
    // person to type more.
    void catchUp();

private:
    void whileWaiting();

    RunProgress progress_;
    unsigned readers_;
    OrderedPool pool_;
};

}  // namespace crcsum
