#pragma once

// How velko-crc32sum ends, as coreutils' checksum tools end.
namespace crcsum {

// Like them, every failure exits 1, a usage error too.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a file that could not be read, a check that failed, a usage error

}  // namespace crcsum
