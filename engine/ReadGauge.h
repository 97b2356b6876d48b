#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileReader.h"

// How far a run over many files read on a pool (OrderedPool) has come, for
// a window that shows it at least twice a second: readable at any moment
// from any thread without waiting for the run (atomics, and one small lock
// for the current file's name); and the run's stop, which every reader's
// question (KeepGoing) answers at once. A file's size is known when it is
// found, where the run looks it up ahead (the first few hundred files, so
// that a list of a few large files has its whole total from the start),
// or else once its reader has opened it: a look-up ahead for every file of
// a long list of small ones would cost the running thread more than all
// else it does for them.
struct FilesProgress {
    std::uint64_t found = 0;       // files known so far (a list's entries read, a walk's files found)
    std::uint64_t done = 0;        // of them, handed on
    std::uint64_t bytesDone = 0;   // read, of files finished or not (a whole MiB at a time while one is read)
    std::uint64_t bytesKnown = 0;  // the sizes known of the files found
    std::uint64_t sized = 0;       // the files found whose sizes bytesKnown holds
    bool allFound = false;         // every file is found: once each is sized, bytesKnown is the total
    bool running = false;
    // The file being read that comes next in order, and how far it is.
    std::string current;
    std::uint64_t currentDone = 0;
    std::optional<std::uint64_t> currentSize;
    std::chrono::steady_clock::duration elapsed{};

    // The bytes of all `files` (as many as are thought to be there): those
    // known, and the files not sized yet taken as large as those sized on
    // average.
    std::uint64_t estimatedTotal(std::uint64_t files) const;
};

class ReadGauge {
public:
    // One file's reading: begun on the running thread, read on a reader.
    class Reading {
    public:
        explicit Reading(ReadGauge& gauge) : gauge_(gauge) {}
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        // Before the file goes to the pool: its name, and its size when it
        // was looked up ahead (found() was told it).
        void begin(std::string_view name, std::optional<std::uint64_t> size);
        // What the reader asks after every block.
        ReadHook hook() { return {&ReadGauge::keepGoing, this}; }
        // On the reader, once the file is read (bytes: its length): what is
        // left of it goes to the run's count.
        void end(std::uint64_t bytes);

    private:
        friend class ReadGauge;
        ReadGauge& gauge_;
        mutable std::mutex named_;
        std::string name_;
        std::atomic<std::uint64_t> done_{0};
        std::atomic<std::uint64_t> size_{kUnknown};
        std::uint64_t seen_ = 0;     // on the reader: the most any read of the file has come to
        std::uint64_t counted_ = 0;  // of it, added to the run's count
        bool sized_ = false;         // its size is in the run's bytesKnown
    };

    void start();
    void finish() { running_.store(false, std::memory_order_relaxed); }
    void stop() { stopping_.store(true, std::memory_order_relaxed); }
    bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

    // Whether a file found now is looked up ahead: the first few hundred.
    bool looksAhead() const { return found_.load(std::memory_order_relaxed) < kLookedAhead; }
    // A file found (running thread), with its size when it was looked up
    // ahead (0 for one that will not be read).
    void found(std::optional<std::uint64_t> size);
    void allFound() { allFound_.store(true, std::memory_order_relaxed); }
    void handedOn() { done_.fetch_add(1, std::memory_order_relaxed); }
    // The reading that comes next in order (none: nothing is read now). Its
    // object must outlive every call of progress().
    void setCurrent(const Reading* reading) { current_.store(reading, std::memory_order_release); }

    FilesProgress progress() const;

private:
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    static constexpr std::uint64_t kLookedAhead = 512;
    // A reader adds what it has read to the run's count once this much has
    // gathered, and at the file's end: the count is shared by every reader,
    // and a write to it per block would make the cores fight over it.
    static constexpr std::uint64_t kAddEvery = 1 << 20;

    static bool keepGoing(void* context, const ReadProgress& progress);
    void sized(std::uint64_t size);

    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> allFound_{false};
    std::atomic<std::uint64_t> found_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::uint64_t> bytesKnown_{0};
    std::atomic<std::uint64_t> sized_{0};
    std::atomic<const Reading*> current_{nullptr};
    std::atomic<std::chrono::steady_clock::rep> started_{0};
};

// The pieces of work of a run on the pool, each used again once handed on:
// a run allocates one more than the pool's window, not one per file, and a
// reader never frees what the running thread allocated. Piece is made from
// the gauge and holds its ReadGauge::Reading as `reading`. The pieces live
// as long as this object, so that progress() may look at the current one
// while the run goes on.
template <typename Piece>
class GaugedPieces {
public:
    GaugedPieces(ReadGauge& gauge, std::size_t window) : gauge_(gauge) {
        for (std::size_t i = 0; i < window + 1; ++i) all_.push_back(std::make_unique<Piece>(gauge));
        for (const auto& p : all_) spare_.push_back(p.get());
    }
    // A piece not held by the pool (one more than it holds is always there).
    Piece& take() {
        Piece* p = spare_.back();
        spare_.pop_back();
        return *p;
    }
    // p goes to a reader, after those before it: the first of them is the
    // gauge's current file.
    void reading(Piece& p) {
        reading_.push_back(&p);
        if (reading_.size() == 1) gauge_.setCurrent(&p.reading);
    }
    // p is handed on (read: it was given to reading()), and free again.
    void handedOn(Piece& p, bool read) {
        if (read) {
            reading_.pop_front();
            gauge_.setCurrent(reading_.empty() ? nullptr : &reading_.front()->reading);
        }
        spare_.push_back(&p);
    }

private:
    ReadGauge& gauge_;
    std::vector<std::unique_ptr<Piece>> all_;
    std::vector<Piece*> spare_;
    std::deque<Piece*> reading_;
};
