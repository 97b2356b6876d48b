/*
 * Keeps a running byte count and turns it into one terminal line handed to a sink. New bytes and
 * refresh() both lead to draw(), but only after the quiet second and the redraw gap have passed;
 * finish() blanks what was drawn. The meter holds no lock, so its calls must not overlap between
 * threads.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace crcsum {

namespace {

// A file name fit for a terminal line: control bytes shown as "?".
std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

std::string humanBytes(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t u = 0;
    // Stops at the last unit, so larger values stay in PiB; 1536 becomes "1.5 KiB".
    while (bytes >= 1024 && u + 1 < std::size(units)) {
        bytes /= 1024;
        ++u;
    }
    char text[32];
    if (u == 0)
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    else
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[u]);
    return text;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// start_ is read through the member clock_, as the parameter has been moved from by then; clock_
// must stay declared before start_.
ProgressMeter::ProgressMeter(std::string_view label, std::optional<std::uint64_t> total, Clock clock, Sink sink,
                             int width)
    : label_(printable(label)),
      total_(total),
      clock_(std::move(clock)),
      sink_(std::move(sink)),
      width_(static_cast<std::size_t>(std::max(width, 20))),
      start_(clock_()) {}

void ProgressMeter::advance(std::uint64_t bytes) {
    done_ += bytes;
    // Engine blocks are small; asking the clock for each would cost more
    // than hashing them.
    bytesSinceClock_ += bytes;
    if (++callsSinceClock_ < 32 && bytesSinceClock_ < 65536) return;
    callsSinceClock_ = 0;
    bytesSinceClock_ = 0;
    const double now = clock_();
    if (now - start_ < kQuietSeconds) return;
    if (lastDraw_ >= 0 && now - lastDraw_ < kRedrawSeconds) return;
    draw(now);
}

void ProgressMeter::reached(std::uint64_t done, std::optional<std::uint64_t> total) {
    total_ = total;
    // The reader's count is cumulative and advance() takes a difference: a count that is not
    // higher adds nothing, and the unsigned subtraction cannot wrap.
    if (done > done_) advance(done - done_);
}

void ProgressMeter::draw(double now) {
    lastDraw_ = now;
    const double seconds = std::max(now - start_, 1e-9);
    std::string figures;
    if (total_ && *total_ > 0) {
        const double ratio = std::min(1.0, static_cast<double>(done_) / static_cast<double>(*total_));
        figures = std::to_string(static_cast<int>(ratio * 100)) + "%";
    } else {
        figures = humanBytes(static_cast<double>(done_));
    }
    figures += ' ';
    figures += humanBytes(static_cast<double>(done_) / seconds);
    figures += "/s";

    // Keep the whole line below the terminal's width: shorten the name
    // from the front, where paths differ least.
    const std::size_t room = width_ - 1;
    std::string name = label_;
    const std::size_t fixed = figures.size() + 2;  // ": "
    if (fixed + name.size() > room) {
        // With width 80, room is 79; figures of 15 characters make fixed 17, so a name over 62
        // bytes becomes "..." and its last 59.
        const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
        std::string shortened("...");
        shortened.append(name, name.size() - std::min(keep, name.size()));
        name = std::move(shortened);
    }
    std::string line = name + ": " + figures;
    // On a very narrow terminal even "..." and the figures may not fit; the end of the rate is
    // then cut.
    if (line.size() > room) line.resize(room);

    std::string text(1, '\r');
    text += line;
    if (line.size() < shownLength_) text.append(shownLength_ - line.size(), ' ');
    // Holds the longest line since the last erasure, not the latest, so finish() blanks every
    // column used.
    shownLength_ = std::max(shownLength_, line.size());
    sink_(text);
}

void ProgressMeter::refresh() {
    const double now = clock_();
    if (now - start_ < kQuietSeconds) return;
    if (lastDraw_ >= 0 && now - lastDraw_ < kRedrawSeconds) return;
    draw(now);
}

void ProgressMeter::setLabel(std::string_view label) { label_ = printable(label); }

void ProgressMeter::finish() {
    if (shownLength_ == 0) return;
    // The spaces sit between two "\r"; the last one returns the cursor and marks an erasure for
    // ProgressPolicy's sink.
    std::string text(shownLength_ + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    sink_(text);
    shownLength_ = 0;
}

}  // namespace crcsum
