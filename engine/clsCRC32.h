#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/YieldHook.h"

// Table-driven CRC-32/ISO-HDLC (zlib, PNG, ZIP). An instance holds only its
// table, so one instance serves any number of independent or nested chains.
class clsCRC32 {
public:
    clsCRC32();

    // Folds buffer[0..lastIndex] into running (a finished CRC, 0 to start) and
    // returns the finished CRC of all bytes so far. An empty buffer gives 0
    // whatever came in. A lastIndex outside the buffer throws HostError
    // (subscript out of range) before anything is read.
    std::int32_t CRC32(std::int32_t running, std::span<const std::uint8_t> buffer, double lastIndex);

    const std::array<std::uint32_t, 256>& CRCTable() const { return table_; }

    // The plain byte loop over CRCTable(): the reference every faster kernel
    // is checked against. Takes and returns finished CRCs like CRC32.
    std::uint32_t ReferenceUpdate(std::uint32_t running, std::span<const std::uint8_t> bytes) const;
    bool TableReady() const { return tableReady_; }

private:
    bool BuildTable();

    std::array<std::uint32_t, 256> table_{};
    bool tableReady_ = false;
};
