// The parts of the digest interface that do not depend on the library behind it.
#include "engine/Digest.h"

std::string digestHex(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
    Digest d(algorithm);
    d.update(bytes.data(), bytes.size());
    return d.finishHex();
}

DigestSet::DigestSet(std::span<const DigestAlgorithm> algorithms) {
    digests_.reserve(algorithms.size());
    for (const DigestAlgorithm a : algorithms) digests_.emplace_back(a);
}

void DigestSet::update(const void* data, std::size_t size) {
    for (Digest& d : digests_) d.update(data, size);
}

std::vector<DigestValue> DigestSet::finish() {
    std::vector<DigestValue> values;
    values.reserve(digests_.size());
    for (Digest& d : digests_) values.push_back({d.algorithm(), d.finishHex()});
    return values;
}
