#include "engine/clsCRC32.h"

#include <cmath>

#include "common/HostError.h"
#include "engine/CrcKernels.h"

clsCRC32::clsCRC32() { tableReady_ = BuildTable(); }

bool clsCRC32::BuildTable() {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t x = i;
        for (int k = 0; k < 8; ++k) x = (x & 1u) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
        table_[i] = x;
    }
    return true;
}

std::int32_t clsCRC32::CRC32(std::int32_t running, std::span<const std::uint8_t> buffer, double lastIndex) {
    if (!tableReady_) tableReady_ = BuildTable();
    if (buffer.empty()) return 0;

    // Checked before anything is read or yielded, so a bad call has no effect.
    // NaN is no subscript at all.
    const double upper = static_cast<double>(buffer.size() - 1);
    if (std::isnan(lastIndex) || lastIndex > upper)
        throw HostError(HostErrors::SubscriptOutOfRange, "Subscript out of range");

    // Bytes 0..lastIndex as the loop "for i = 0 to lastIndex" sees them: a
    // fractional index takes the whole bytes below it, a negative one none.
    // (Truncation is floor here: the index is known to be in [0, size - 1].)
    const std::size_t count = lastIndex < 0 ? 0 : static_cast<std::size_t>(lastIndex) + 1;
    const std::uint8_t* data = buffer.data();

    // The hook may run arbitrary code (even drop this object), so nothing of
    // *this is touched after it: the kernels carry their own tables.
    yieldToHost();

    return static_cast<std::int32_t>(crcUpdate(static_cast<std::uint32_t>(running), data, count));
}

std::uint32_t clsCRC32::ReferenceUpdate(std::uint32_t running, std::span<const std::uint8_t> bytes) const {
    std::uint32_t r = ~running;
    for (std::uint8_t b : bytes) r = (r >> 8) ^ table_[(b ^ r) & 0xFFu];
    return ~r;
}
