#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Cryptographic digests of published files (download pages give SHA-256,
// SHA-512, MD5, SHA-1). The hashing itself comes from the platform's library
// (OpenSSL's libcrypto on Linux, the system's CNG on Windows); this header
// names no type of either, so each stands behind the same interface.

enum class DigestAlgorithm { Md5, Sha1, Sha224, Sha256, Sha384, Sha512, Sha3_256, Sha3_512, Blake2b512 };

// Every algorithm, in the order above.
std::span<const DigestAlgorithm> allDigestAlgorithms();

// The name a command line takes: "md5", "sha1", "sha224", "sha256", "sha384",
// "sha512", "sha3-256", "sha3-512", "blake2b".
std::string_view digestOptionName(DigestAlgorithm algorithm);
// The algorithm for an option name (exact, lower case); nothing for others.
std::optional<DigestAlgorithm> digestByOptionName(std::string_view name);

// The name people read: "MD5", "SHA-1", "SHA-256", "SHA3-256", "BLAKE2b-512".
std::string_view digestDisplayName(DigestAlgorithm algorithm);

// The tag of a BSD-style line "TAG (name) = hex", as the usual tools write
// it: "MD5", "SHA1", "SHA256", "SHA3-256", "BLAKE2b".
std::string_view digestTag(DigestAlgorithm algorithm);
// The algorithm a BSD tag names ("BLAKE2b-512" and newer coreutils'
// "SHA2-256", "SHA2-384", ... too); nothing for others.
std::optional<DigestAlgorithm> digestByTag(std::string_view tag);

// Whether this system's library computes the algorithm. libcrypto computes
// every one; Windows' CNG has no SHA-224 and no BLAKE2b, and SHA-3 only on
// recent versions. A Digest of an algorithm that is not available cannot be
// made (its constructor throws std::runtime_error).
bool digestAvailable(DigestAlgorithm algorithm);

// How many hex digits the algorithm's result has (twice its bytes).
std::size_t digestHexLength(DigestAlgorithm algorithm);

// The algorithms whose results have this many hex digits, the most common
// first (the list below); empty for any other number.
std::span<const DigestAlgorithm> digestsOfLength(std::size_t hexDigits);

// Whether `text` is a long checksum: exactly 32, 40, 56, 64, 96 or 128 hex
// digits of either case and nothing else (no blank, no line break). Gives
// the algorithms that make results of that length, the most common first:
//   32 MD5; 40 SHA-1; 56 SHA-224; 64 SHA-256, SHA3-256; 96 SHA-384;
//   128 SHA-512, SHA3-512, BLAKE2b-512.
// Empty for any other text.
std::span<const DigestAlgorithm> longChecksumCandidates(std::string_view text);

// One computed result: the algorithm and its hex digits (either case).
struct DigestValue {
    DigestAlgorithm algorithm;
    std::string hex;
};

// Which of the computed candidates `text` equals, ignoring letter case, or
// nothing when none does (or when `text` is no long checksum at all). Only
// results of algorithms that are candidates for `text` count.
std::optional<DigestAlgorithm> matchingDigest(std::string_view text, std::span<const DigestValue> computed);

// One running digest: feed bytes in any pieces, then take the result.
class Digest {
public:
    explicit Digest(DigestAlgorithm algorithm);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    DigestAlgorithm algorithm() const { return algorithm_; }

    void update(const void* data, std::size_t size);
    // The result of all bytes fed since construction or the last reset, in
    // lower-case hex; starts the digest afresh.
    std::string finishHex();
    void reset();

private:
    struct State;
    DigestAlgorithm algorithm_;
    std::unique_ptr<State> state_;
};

// The digest of one piece of memory, in lower-case hex.
std::string digestHex(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);

// Several digests fed with the same bytes, for a text that more than one
// algorithm could have made (64 and 128 digits).
class DigestSet {
public:
    explicit DigestSet(std::span<const DigestAlgorithm> algorithms);
    void update(const void* data, std::size_t size);
    // Computes only the first n from here on (none is dropped once fed).
    void keepFirst(std::size_t n);
    std::vector<DigestValue> finish();

private:
    std::vector<Digest> digests_;
};
