#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crcsum {

// A one-line progress report for a long checksum on a terminal: nothing for
// the first second, then "name: 42% 310.5 MiB/s" (or the bytes done, when
// the size is unknown), redrawn at most four times a second and erased by
// finish(). The caller decides whether there is a terminal at all.
class ProgressMeter {
public:
    using Clock = std::function<double()>;               // monotonic seconds
    using Sink = std::function<void(std::string_view)>;  // where the text goes

    static constexpr double kQuietSeconds = 1.0;
    static constexpr double kRedrawSeconds = 0.25;

    // `width` is the terminal's width in columns; the line stays below it so
    // the terminal never wraps it.
    ProgressMeter(std::string_view label, std::optional<std::uint64_t> total, Clock clock, Sink sink, int width = 80);
    ~ProgressMeter() { finish(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // `bytes` more are done. Cheap: the clock is asked only now and then.
    void advance(std::uint64_t bytes);
    // The reader's own count: `done` bytes so far, of `total` when what it
    // opened has a size. Cheap, as advance().
    void reached(std::uint64_t done, std::optional<std::uint64_t> total);
    // Redraws now if the line is due, even with no new bytes: a run that
    // waits for a slow file still shows its time passing.
    void refresh();
    // What the line names (a file, or the files done so far); shown at the
    // next redraw.
    void setLabel(std::string_view label);
    // Erases the line if one was drawn. Idempotent.
    void finish();

    bool shown() const { return shownLength_ > 0; }

private:
    void draw(double now);

    std::string label_;
    std::optional<std::uint64_t> total_;
    Clock clock_;
    Sink sink_;
    std::size_t width_;
    double start_;
    double lastDraw_ = -1;
    std::uint64_t done_ = 0;
    unsigned callsSinceClock_ = 0;
    std::uint64_t bytesSinceClock_ = 0;
    std::size_t shownLength_ = 0;
};

// "1.5 MiB" and the like.
std::string humanBytes(double bytes);

// The monotonic clock in seconds.
double steadySeconds();

}  // namespace crcsum
