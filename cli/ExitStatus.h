#pragma once

// How velko-crc32sum ends, as coreutils' checksum tools end.
namespace crcsum {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a file that could not be read, or a check that failed
constexpr int kExitError = 2;   // usage

}  // namespace crcsum
