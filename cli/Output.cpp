/*
 * Lines collect in one buffer, which is written when the next line would take it past kWrite, or
 * after each line in line-by-line mode. Error messages flush that buffer first.
 */
#include "cli/Output.h"

#include "cli/NameEscape.h"
#include "cli/System.h"

namespace crcsum {

Output output;

void Output::line(std::string_view text) {
    // Checked before appending, so only a single longer line can exceed 4096 bytes.
    if (buffer_.size() + text.size() > kWrite) flush();
    buffer_ += text;
    if (lineByLine_) flush();
}

void Output::flush() {
    if (buffer_.empty()) return;
    if (before_) before_();
    sys::writeOut(buffer_);
    buffer_.clear();
    if (sys::finishOutput() != 0) failed_.store(true, std::memory_order_relaxed);
}

void writeError(const std::string& text) {
    output.flush();
    sys::writeErr(text);
}

void reportError(std::string_view name, const std::string& description) {
    writeError("velko-crc32sum: " + escapeName(name) + ": " + description + "\n");
}

void warn(const std::string& message) { writeError("velko-crc32sum: " + message + "\n"); }

}  // namespace crcsum
