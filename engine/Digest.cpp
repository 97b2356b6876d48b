// The parts of the digest interface that do not depend on the library behind it.
#include "engine/Digest.h"

std::string digestHex(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
    Digest d(algorithm);
    d.update(bytes.data(), bytes.size());
    return d.finishHex();
}

// Digest's constructor throws for an algorithm the system lacks, so one such entry makes the whole
// set fail to construct.
DigestSet::DigestSet(std::span<const DigestAlgorithm> algorithms) {
    digests_.reserve(algorithms.size());
    for (const DigestAlgorithm a : algorithms) digests_.emplace_back(a);
}

void DigestSet::update(const void* data, std::size_t size) {
    for (Digest& d : digests_) d.update(data, size);
}

// An n at or above the current count changes nothing. The tail is erased because vector::resize
// would need a default constructor, which Digest lacks.
void DigestSet::keepFirst(std::size_t n) {
    if (n < digests_.size()) digests_.erase(digests_.begin() + static_cast<std::ptrdiff_t>(n), digests_.end());
}

// Results keep the constructor's order. finishHex restarts each digest, so the set can then take a
// new message.
std::vector<DigestValue> DigestSet::finish() {
    std::vector<DigestValue> values;
    values.reserve(digests_.size());
    for (Digest& d : digests_) values.push_back({d.algorithm(), d.finishHex()});
    return values;
}
