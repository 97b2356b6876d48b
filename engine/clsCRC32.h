#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Called once per CRC32 call, before the first byte, so a user interface can
// stay responsive while a file is read. The host installs it; without one the
// engine runs headless. The hook may run arbitrary code, including code that
// drops the window owning the engine, so callers keep the engine alive
// (shared ownership) across a call.
using YieldHook = void (*)(void* context);
void setYieldHook(YieldHook hook, void* context);

// Calls the installed hook once, if there is one: lets a reader that is
// waiting for data (a silent pipe) keep the user interface responsive.
void yieldToHost();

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
