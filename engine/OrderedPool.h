#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs pieces of work on a few reader threads and hands their results on in
// the order the work was added, on the adding thread: the output of a run
// with many readers is the output of a run with one, line for line.
//
// At most `window` pieces are held at once (running, waiting to run, or
// finished and waiting for an earlier one); add() waits while the window is
// full, so memory stays bounded however many pieces there are. With no
// readers, add() runs the work and hands it on at once, on the caller's
// thread: the old one-file-at-a-time behaviour, with no thread at all.
class OrderedPool {
public:
    using Work = std::function<void()>;  // on a reader thread
    using Done = std::function<void()>;  // on the adding thread, in order
    using Waiting = std::function<void()>;

    // while waiting is called on the adding thread every `pause` it waits
    // (a progress line is redrawn from there).
    OrderedPool(unsigned readers, std::size_t window, Waiting whileWaiting = {},
                std::chrono::milliseconds pause = std::chrono::milliseconds(200));
    ~OrderedPool();
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Work may be empty: a message that keeps its place among the results.
    void add(Work work, Done done);
    // Waits for every piece and hands the rest on.
    void finish();

    // The most pieces held at once so far (never more than the window).
    std::size_t mostHeld() const { return mostHeld_; }

private:
    static constexpr std::uint64_t kWakeFor = 32;

    struct Slot {
        Work work;
        Done done;
        bool finished = false;
    };

    void read();
    // Hands on every finished piece at the front; the lock is released
    // while each runs.
    void handOnFinished(std::unique_lock<std::mutex>& lock);
    // Waits (at most `pause`) until the front piece and a batch of others
    // have finished, or everything held has.
    void waitForFront(std::unique_lock<std::mutex>& lock);
    bool enoughToHandOn() const;

    unsigned readers_;
    std::vector<Slot> slots_;
    Waiting whileWaiting_;
    std::chrono::milliseconds pause_;
    std::size_t batch_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable pieceFinished_;
    std::uint64_t added_ = 0;   // pieces added
    std::uint64_t taken_ = 0;   // pieces a reader has taken (or that had no work)
    std::uint64_t handed_ = 0;  // pieces handed on
    bool closing_ = false;
    std::size_t finishedHeld_ = 0;  // finished and not yet handed on
    unsigned idleReaders_ = 0;      // readers waiting for work
    bool adderWaiting_ = false;     // the adding thread waits for the front piece
    std::size_t mostHeld_ = 0;
    std::vector<std::thread> threads_;
};

// How many files are read at once unless the caller says otherwise: several
// per core (of those the process may run on, os::usableProcessors()), since
// the storage, not the processor, sets the pace of small files. The same for
// velko-crc32sum and the window.
unsigned defaultJobs(unsigned cores);

// The pool's window for that many files read at once: a few hundred small
// results at most, enough that readers seldom wait for the one adding work
// or it for them.
inline std::size_t poolWindow(unsigned jobs) { return 32 * std::size_t{jobs} + 16; }

// The pool's readers for that many files read at once: none for one, so that
// a run of one file at a time starts no thread.
inline unsigned poolReaders(unsigned jobs) { return jobs > 1 ? jobs : 0; }
