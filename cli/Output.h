#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

// What velko-crc32sum writes: its lines on standard output, its messages on
// standard error.
namespace crcsum {

// Standard output, written in whole lines: an interruption (Ctrl-C) ends
// the program between two writes, and each write holds whole lines and is no
// longer than a pipe takes at once, so no line is ever left half-printed.
class Output {
public:
    static constexpr std::size_t kWrite = 4096;

    // Called before anything is written (a progress line is erased first).
    void setBeforeWrite(std::function<void()> before) { before_ = std::move(before); }
    // A terminal shows each line as it comes, as a person watching expects.
    void setLineByLine(bool lineByLine) { lineByLine_ = lineByLine; }
    void line(std::string_view text);
    void flush();
    // A write has failed (a full disk, a closed pipe): nothing more is read,
    // and the run ends with the failure. Readers ask from their threads.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    std::string buffer_;
    std::function<void()> before_;
    bool lineByLine_ = false;
    std::atomic<bool> failed_{false};
};

// The program's one standard output.
extern Output output;

inline void put(std::string_view text) { output.line(text); }

// Standard error follows what standard output has been given, so that on a
// terminal both read in the order they happened.
void writeError(const std::string& text);

// "velko-crc32sum: name: No such file or directory", as sha256sum says it.
void reportError(std::string_view name, const std::string& description);

// "velko-crc32sum: message".
void warn(const std::string& message);

}  // namespace crcsum
