// A digest of one file through the engine's reader, in the two ways the
// program reads for one: with the CRC-32 in the same read (the window's case,
// when the clipboard box already holds a long checksum at Browse) or alone
// (velko-crc32sum -a). Prints "crc digest" or "digest".
// Usage: file_digest both|alone ALGORITHM FILE   (ALGORITHM as -a takes it)

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Digest.h"
#include "engine/FileReader.h"

namespace {

void toDigest(void* digest, const std::uint8_t* data, std::size_t size) {
    static_cast<Digest*>(digest)->update(data, size);
}

}  // namespace

int main(int argc, char** argv) {
    const auto algorithm = argc == 4 ? digestByOptionName(argv[2]) : std::nullopt;
    const bool both = argc == 4 && std::strcmp(argv[1], "both") == 0;
    if (!algorithm || (!both && std::strcmp(argv[1], "alone") != 0)) {
        std::fprintf(stderr, "usage: file_digest both|alone ALGORITHM FILE\n");
        return 2;
    }
    Digest digest(*algorithm);
    const ByteSink sink{&toDigest, &digest};
    const FileCrcResult r = both ? fileCrc32(argv[3], nullptr, nullptr, &sink) : fileBytes(argv[3], sink);
    if (r.status != FileCrcResult::Status::Ok) {
        std::fprintf(stderr, "file_digest: %s: %s\n", argv[3], r.errorDescription.c_str());
        return 2;
    }
    std::printf("%s%s%s\n", r.text.c_str(), both ? " " : "", digest.finishHex().c_str());
    return 0;
}
