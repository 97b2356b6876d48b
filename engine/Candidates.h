#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ChecksumLines.h"
#include "engine/Digest.h"

// Which algorithms may have made a published checksum, and the one rule for
// trying them: the most likely first, the others of its length only when it
// does not match, in another read of the file; and all of them in the one
// read when the file cannot be read again (a pipe or a device is there once).
// Every program that verifies a file against a checksum follows it.

// The algorithms that may have made an entry's checksum, most likely first;
// none for a CRC-32. The one its tag names; else by its number of digits
// (32 MD5, 40 SHA-1, 56 SHA-224, 96 SHA-384), and where several algorithms
// make that many (64, 128) `preferred` alone if it is one of them (the
// command line's -a), else all of them, the one sha256sum or sha512sum
// writes such lines with first (SHA-256, SHA-512).
std::vector<DigestAlgorithm> listedCandidates(const ListEntry& entry,
                                              std::optional<DigestAlgorithm> preferred = std::nullopt);

// Whether two checksums with these candidates are of the same kind: made by
// the same algorithm as far as can be told (both CRC-32s, which have no
// candidates, or candidates in common).
bool sameKind(std::span<const DigestAlgorithm> a, std::span<const DigestAlgorithm> b);

// Whether two checksums given for one file contradict each other: of the
// same kind and other digits, letter case aside.
bool contradicts(std::span<const DigestAlgorithm> a, std::string_view aDigits, std::span<const DigestAlgorithm> b,
                 std::string_view bDigits);

// Candidates split by whether this system computes them (Windows' CNG
// lacks some, see Digest.h), each in the order given.
struct Computable {
    std::vector<DigestAlgorithm> computed;
    std::vector<DigestAlgorithm> lacking;
};
// (Inline: the text rules here link without the hashing library.)
inline Computable computable(std::span<const DigestAlgorithm> candidates) {
    Computable c;
    for (const DigestAlgorithm a : candidates) (digestAvailable(a) ? c.computed : c.lacking).push_back(a);
    return c;
}

// What the digests computed so far say of a published checksum.
struct Standing {
    std::optional<DigestAlgorithm> match;     // the candidate that matches
    std::vector<DigestAlgorithm> untried;     // candidates not computed yet, most likely first
    std::vector<DigestAlgorithm> mismatched;  // computed and different
};
Standing standing(std::span<const DigestAlgorithm> candidates, std::string_view digits,
                  std::span<const DigestValue> computed);

// What the next read of the file computes, for a caller that can read it
// now; rereadable: it can be read again after that. Nothing once a
// candidate matched or every one was tried. Before any candidate was tried:
// the most likely alone when the file can be read again, else all of them
// in this one read; after the most likely did not match, the others, in one
// more read of a file that can be read again.
std::vector<DigestAlgorithm> nextRead(const Standing& standing, bool rereadable);
