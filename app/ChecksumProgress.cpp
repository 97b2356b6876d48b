/*
 * Turns the byte counts of running checksums into a percentage on the window and its busy
 * animation. Runs register themselves in a shared stack on construction and leave it on
 * destruction, and only the one on top may display. The ChecksumProgress must therefore outlive
 * its runs.
 */
#include "app/ChecksumProgress.h"

#include <algorithm>

namespace {
ChecksumProgress::Clock& clockSlot()
{
    static ChecksumProgress::Clock clock;
    return clock;
}

std::chrono::steady_clock::time_point now()
{
    const auto& clock = clockSlot();
    return clock ? clock() : std::chrono::steady_clock::now();
}
}  // namespace

// Both pointers are read here and must not be null, although either widget may be destroyed later.
// The window must already carry its designed title.
ChecksumProgress::ChecksumProgress(QWidget* window, AniGif* busy)
    : window_(window), busy_(busy), title_(window->windowTitle()), tip_(busy->toolTip())
{
}

void ChecksumProgress::setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

QString ChecksumProgress::titleFor(int percent) const
{
    return QStringLiteral("%1% - %2").arg(percent).arg(title_);
}

QString ChecksumProgress::tipFor(int percent)
{
    return QStringLiteral("%1% done").arg(percent);
}

ChecksumProgress::Run::Run(ChecksumProgress& progress) : progress_(progress), start_(now())
{
    progress_.runs_.push_back(this);
}

ChecksumProgress::Run::~Run()
{
    auto& runs = progress_.runs_;
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
    // The title goes back at once; a still running outer checksum shows its
    // own percentage again at its next check.
    progress_.restore();
    // A run redraws only when its percentage changes. Without this reset, an outer run still at 40
    // would leave the plain title up until it reached 41.
    for (Run* outer : runs)
        outer->shown_ = -1;
}

void ChecksumProgress::Run::check(const ReadProgress& progress)
{
    // Pipes, devices and the like have no useful size: no percentage then.
    if (!progress.total || *progress.total == 0 || progress_.runs_.empty() || progress_.runs_.back() != this)
        return;
    const std::uint64_t size = *progress.total;
    if (!pastQuietTime_) {
        if (now() - start_ < kQuietTime)
            return;
        pastQuietTime_ = true;
    }
    // The file may grow while it is read, so the count is capped at the reported size. The
    // fraction is cut off, not rounded: 1999 of 2000 bytes shows 99.
    const std::uint64_t done = std::min(progress.done, size);
    const int percent = static_cast<int>(static_cast<long double>(done) * 100 / static_cast<long double>(size));
    if (percent != shown_)
        progress_.show(*this, percent);
}

void ChecksumProgress::show(Run& run, int percent)
{
    run.shown_ = percent;
    if (window_)
        window_->setWindowTitle(titleFor(percent));
    if (busy_) {
        busy_->setToolTip(tipFor(percent));
        busy_->setProgress(percent);
    }
}

void ChecksumProgress::restore()
{
    if (window_ && window_->windowTitle() != title_)
        window_->setWindowTitle(title_);
    if (busy_ && busy_->toolTip() != tip_)
        busy_->setToolTip(tip_);
    if (busy_)
        busy_->setProgress(-1);
}
