#pragma once

// What every file reader shares, whatever the operating system: how the bytes
// are cut into the engine's blocks, how a file with a length is read (in turn,
// or ahead on a second thread), how a source without one is read to its end,
// and what the host is told after each block. A reader for one operating
// system supplies only the opening and the reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/FileReader.h"

namespace fileblocks {

inline constexpr std::size_t kBlock = 2048;         // the engine is fed 2048-byte blocks...
inline constexpr std::size_t kLastBlockMax = 2049;  // ...and one last block of 2..2049 bytes

// How long one wait for a silent source lasts before the host gets a yield
// and may abandon the checksum. Short, because a host may pump its event
// loop only every few yields.
inline constexpr int kWaitSliceMs = 2;

FileCrcResult failure(std::int32_t number, std::string description);
FileCrcResult zeroes();

// The words for an error number (errno), as the Linux build prints them. Each
// operating system's reader defines it.
std::string errorText(int number);

// Who takes the bytes of one read: the CRC-32, a sink (a digest), or both;
// and the host's keep-going question with its context.
struct Reading {
    bool crc = false;  // false: the sink alone, no CRC-32
    const ByteSink* sink = nullptr;
    KeepGoing keepGoing = nullptr;
    void* context = nullptr;
    FileKinds kinds = FileKinds::Any;  // what readPath takes once it has opened the path
    int folder = -1;                   // readPath's path is within this open folder (POSIX); -1: as it stands
};

// readPath's answer to a path that FileKinds::RegularOnly refuses.
FileCrcResult notRegular();

// What a source with no bytes gives: "00000000", or an empty text for the
// sink alone.
FileCrcResult nothingRead(const Reading& reading);

// Counts bytes the reader got from the operating system, for readCounts().
void countBytes(std::size_t n);

// Each operating system's reader (FileReaderPosix.cpp, FileReaderWindows.cpp)
// defines these two; the public functions of FileReader.h call them with what
// the caller asked for. readPath opens the path, readOpen reads an open
// descriptor from where it stands.
FileCrcResult readPath(const std::string& path, const Reading& reading);
FileCrcResult readOpen(int fd, const Reading& reading);

// Feeds the CRC kernel one block per call, the running checksum carried
// along, with one yield to the host before each block (as clsCRC32::CRC32
// gives one per call), and asks the host after each block whether to go on.
// Without the CRC-32, only the sink takes the bytes.
class BlockFeeder {
public:
    BlockFeeder(const Reading& reading, std::optional<std::uint64_t> total);
    bool crc() const { return crcWanted_; }
    // One block for the CRC-32. False when the host abandons the checksum.
    bool feed(const std::uint8_t* p, std::size_t n);
    // Bytes for the sink just before the kernel hashes them (no question).
    void sink(const std::uint8_t* p, std::size_t n) const;
    // Bytes for the sink alone, in pieces of at most 64 KiB, with a yield and
    // the question after each; false when the host abandons.
    bool sinkAlone(const std::uint8_t* p, std::size_t n);
    // While waiting for a silent source: one yield, then the same question.
    bool idle();
    FileCrcResult finished() const;

private:
    bool crcWanted_;
    const ByteSink* sink_;
    KeepGoing keepGoing_;
    void* context_;
    ReadProgress progress_;
    std::uint32_t crc_ = 0;
};

// An open file with a length, read from its start.
class FileSource {
public:
    static constexpr int kEndedEarly = -1;
    // Fills exactly n bytes: 0, or an error number, or kEndedEarly when the
    // file ends first. May be called from a second thread, and from the
    // caller's and a second thread in turn, never from two at once.
    virtual int readFully(std::uint8_t* into, std::size_t n) = 0;

protected:
    ~FileSource() = default;
};

// Reads the first `length` bytes of source in the block pattern, with the
// current read plan; the host is told `length` as the total.
FileCrcResult hashFile(FileSource& source, std::uint64_t length, const Reading& reading);

// A source whose length says nothing: pipe, FIFO, device, pseudo-file.
class StreamSource {
public:
    struct Read {
        std::size_t got = 0;  // 0 with no error: the end
        int error = 0;        // an error number
        bool wouldBlock = false;
    };
    virtual Read readSome(std::uint8_t* into, std::size_t n) = 0;
    // Returns when data or the end may be there, calling feeder.idle()
    // between short waits; false when the host abandons the checksum.
    virtual bool waitForData(BlockFeeder& feeder) = 0;

protected:
    ~StreamSource() = default;
};

// Reads source to its end. The engine sees the same blocks as for a regular
// file of the length that turns out: 2048 bytes while more than 2049 are
// known to remain, the final block held back until the end shows. With
// waitFirst the first read waits for data (a FIFO with no writer yet reads as
// ended). total is what the host is told as the size (none for most).
FileCrcResult hashStream(StreamSource& source, bool waitFirst, std::optional<std::uint64_t> total,
                         const Reading& reading);

}  // namespace fileblocks
