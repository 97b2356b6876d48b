/*
 * Keeps the running totals of a run over many files while readers work and another thread looks
 * on. The running thread announces files and prepares each Reading; the reader then reports
 * through keepGoing after each block and through end at the close. A Reading remembers what it has
 * already added, so bytes and sizes enter the shared totals once. progress() copies the counters
 * one by one, so its figures may come from slightly different moments.
 */
#include "engine/ReadGauge.h"

#include <algorithm>

namespace {
using Clock = std::chrono::steady_clock;
}

void ReadGauge::Reading::begin(std::string_view name, std::optional<std::uint64_t> size) {
    {
        const std::lock_guard<std::mutex> lock(named_);
        name_.assign(name);
    }
    // These are plain fields that the reader changes later, so begin must be complete before the
    // reading starts. A size given here was already added by found(), and sized_ stops it being
    // added twice.
    seen_ = counted_ = 0;
    sized_ = size.has_value();
    done_.store(0, std::memory_order_relaxed);
    size_.store(size.value_or(kUnknown), std::memory_order_relaxed);
}

void ReadGauge::Reading::end(std::uint64_t bytes) {
    // A smaller length, such as 0, takes nothing back. For a file of 1.5 MiB read in blocks of 256
    // KiB, keepGoing has added 1 MiB and the last 512 KiB are added here.
    const std::uint64_t total = std::max(seen_, bytes);
    if (total > counted_) gauge_.bytesDone_.fetch_add(total - counted_, std::memory_order_relaxed);
    counted_ = total;
    // Never opened, or with nothing its reader could tell the size of (a
    // pipe, an empty file): what was read is its size.
    if (!sized_) gauge_.sized(total);
    sized_ = true;
}

void ReadGauge::sized(std::uint64_t size) {
    bytesKnown_.fetch_add(size, std::memory_order_relaxed);
    sized_.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t FilesProgress::estimatedTotal(std::uint64_t files) const {
    // Also avoids dividing by zero, and the unsigned difference below wrapping. With 4 files sized
    // at 1000 bytes together and 10 files in all, the average of 250 for the other 6 gives 2500.
    if (sized == 0 || files <= sized) return bytesKnown;
    const double average = static_cast<double>(bytesKnown) / static_cast<double>(sized);
    return bytesKnown + static_cast<std::uint64_t>(average * static_cast<double>(files - sized));
}

bool ReadGauge::keepGoing(void* context, const ReadProgress& progress) {
    auto* r = static_cast<Reading*>(context);
    ReadGauge& gauge = r->gauge_;
    // A second read of the same file (another algorithm) starts again at 0.
    if (progress.done > r->seen_) r->seen_ = progress.done;
    // During a second read this stays at the highest point reached, so the progress shown does not
    // jump back.
    r->done_.store(r->seen_, std::memory_order_relaxed);
    if (progress.total) {
        r->size_.store(*progress.total, std::memory_order_relaxed);
        if (!r->sized_) gauge.sized(*progress.total);
        r->sized_ = true;
    }
    if (r->seen_ - r->counted_ >= kAddEvery) {
        gauge.bytesDone_.fetch_add(r->seen_ - r->counted_, std::memory_order_relaxed);
        r->counted_ = r->seen_;
    }
    // A false answer asks the reader to abandon the file.
    return !gauge.stopping();
}

void ReadGauge::start() {
    started_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    running_.store(true, std::memory_order_relaxed);
}

void ReadGauge::found(std::optional<std::uint64_t> size) {
    found_.fetch_add(1, std::memory_order_relaxed);
    // A file without a size is added to the known sizes later, by keepGoing or end.
    if (size) sized(*size);
}

FilesProgress ReadGauge::progress() const {
    FilesProgress p;
    p.found = found_.load(std::memory_order_relaxed);
    p.done = done_.load(std::memory_order_relaxed);
    p.bytesDone = bytesDone_.load(std::memory_order_relaxed);
    p.bytesKnown = bytesKnown_.load(std::memory_order_relaxed);
    p.sized = sized_.load(std::memory_order_relaxed);
    p.allFound = allFound_.load(std::memory_order_relaxed);
    p.running = running_.load(std::memory_order_relaxed);
    // The acquire pairs with the release in setCurrent. The lock is needed because begin may be
    // giving the same Reading its next name.
    if (const Reading* r = current_.load(std::memory_order_acquire)) {
        {
            const std::lock_guard<std::mutex> lock(r->named_);
            p.current = r->name_;
        }
        p.currentDone = r->done_.load(std::memory_order_relaxed);
        if (const std::uint64_t size = r->size_.load(std::memory_order_relaxed); size != kUnknown) p.currentSize = size;
    }
    // 0 means start() has not been called, and elapsed then stays zero.
    if (const auto started = started_.load(std::memory_order_relaxed))
        p.elapsed = Clock::duration(Clock::now().time_since_epoch().count() - started);
    return p;
}
