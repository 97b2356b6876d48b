#include "engine/OrderedPool.h"

#include <algorithm>

OrderedPool::OrderedPool(unsigned readers, std::size_t window, Waiting whileWaiting, std::chrono::milliseconds pause)
    : readers_(readers),
      slots_(std::max<std::size_t>(window, 1)),
      whileWaiting_(std::move(whileWaiting)),
      pause_(pause),
      batch_(std::max<std::size_t>(slots_.size() / 4, 1)) {}

OrderedPool::~OrderedPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    workReady_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void OrderedPool::add(Work work, Done done) {
    if (readers_ == 0) {
        if (work) work();
        if (done) done();
        mostHeld_ = std::max<std::size_t>(mostHeld_, 1);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    handOnFinished(lock);
    while (added_ - handed_ == slots_.size()) {
        waitForFront(lock);
        handOnFinished(lock);
    }
    Slot& slot = slots_[added_ % slots_.size()];
    const bool hasWork = static_cast<bool>(work);
    slot.work = std::move(work);
    slot.done = std::move(done);
    slot.finished = !hasWork;
    if (!hasWork) ++finishedHeld_;
    ++added_;
    mostHeld_ = std::max<std::size_t>(mostHeld_, added_ - handed_);
    if (hasWork) {
        // Readers start as work arrives: a single file needs one, and a run
        // of no files none.
        if (threads_.size() < readers_ && threads_.size() < added_ - taken_) threads_.emplace_back([this] { read(); });
        // A wake-up costs a system call and a switch, more than a small file
        // takes to read: a resting reader is woken for a few pieces at
        // once, and every one before the adder itself waits.
        const bool wake = idleReaders_ > 0 && (added_ - taken_ >= kWakeFor || added_ - handed_ == slots_.size());
        lock.unlock();
        if (wake) workReady_.notify_one();
    } else {
        handOnFinished(lock);
    }
}

void OrderedPool::finish() {
    if (readers_ == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    handOnFinished(lock);
    while (handed_ < added_) {
        waitForFront(lock);
        handOnFinished(lock);
    }
}

void OrderedPool::read() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Pieces without work need no reader.
        while (taken_ < added_ && !slots_[taken_ % slots_.size()].work) ++taken_;
        if (taken_ == added_) {
            if (closing_) return;
            ++idleReaders_;
            workReady_.wait(lock);
            --idleReaders_;
            continue;
        }
        const std::uint64_t piece = taken_++;
        Slot& slot = slots_[piece % slots_.size()];
        Work work = std::move(slot.work);
        slot.work = nullptr;
        lock.unlock();
        work();
        work = nullptr;  // what it holds goes on this thread, outside the lock
        lock.lock();
        slot.finished = true;
        ++finishedHeld_;
        // The adder is woken for a batch of results, not for each: a wake-up
        // costs more than reading a small file.
        if (adderWaiting_ && enoughToHandOn()) pieceFinished_.notify_one();
    }
}

void OrderedPool::handOnFinished(std::unique_lock<std::mutex>& lock) {
    while (handed_ < added_ && slots_[handed_ % slots_.size()].finished) {
        Slot& slot = slots_[handed_ % slots_.size()];
        Done done = std::move(slot.done);
        slot.done = nullptr;
        slot.finished = false;
        --finishedHeld_;
        lock.unlock();
        if (done) done();
        done = nullptr;
        lock.lock();
        ++handed_;
        // Every piece before handed_ has finished: none is left to take.
        taken_ = std::max(taken_, handed_);
    }
}

bool OrderedPool::enoughToHandOn() const {
    if (!slots_[handed_ % slots_.size()].finished) return false;
    return finishedHeld_ >= batch_ || finishedHeld_ == added_ - handed_;
}

void OrderedPool::waitForFront(std::unique_lock<std::mutex>& lock) {
    if (idleReaders_ > 0 && taken_ < added_) workReady_.notify_all();
    adderWaiting_ = true;
    const bool finished = pieceFinished_.wait_for(lock, pause_, [this] { return enoughToHandOn(); });
    adderWaiting_ = false;
    if (finished) return;
    if (whileWaiting_) {
        lock.unlock();
        whileWaiting_();
        lock.lock();
    }
}

unsigned defaultJobs(unsigned cores) { return std::clamp(cores * 4, 4u, 16u); }
