/*
 * Answers questions about digest algorithms from constant tables, without computing a hash.
 * Lookups by algorithm index the catalog directly, while lookups by option name or tag scan for an
 * exact match. A checksum text is narrowed to candidate algorithms by its length alone, and those
 * candidates are then compared with results the caller has already computed. Returned spans and
 * names refer to static data, so they stay valid for the whole run.
 */
#include "engine/ChecksumLines.h"
#include "engine/Digest.h"

#include <algorithm>
#include <array>

#include "common/AsciiCase.h"

namespace {

struct Entry {
    DigestAlgorithm algorithm;
    std::string_view option;
    std::string_view display;
    std::string_view tag;
    // Counts digits, not bytes: SHA-256 gives 32 bytes, hence 64. The CNG provider is accepted
    // only if twice its reported byte length equals this.
    std::size_t hexLength;
};

// Rows must follow the enum's order, because entry() uses the enumerator's value as the index.
constexpr std::array<Entry, 9> kCatalog{{
    {DigestAlgorithm::Md5, "md5", "MD5", "MD5", 32},
    {DigestAlgorithm::Sha1, "sha1", "SHA-1", "SHA1", 40},
    {DigestAlgorithm::Sha224, "sha224", "SHA-224", "SHA224", 56},
    {DigestAlgorithm::Sha256, "sha256", "SHA-256", "SHA256", 64},
    {DigestAlgorithm::Sha384, "sha384", "SHA-384", "SHA384", 96},
    {DigestAlgorithm::Sha512, "sha512", "SHA-512", "SHA512", 128},
    {DigestAlgorithm::Sha3_256, "sha3-256", "SHA3-256", "SHA3-256", 64},
    {DigestAlgorithm::Sha3_512, "sha3-512", "SHA3-512", "SHA3-512", 128},
    {DigestAlgorithm::Blake2b512, "blake2b", "BLAKE2b-512", "BLAKE2b", 128},
}};

constexpr std::array<DigestAlgorithm, 9> kAll{
    DigestAlgorithm::Md5,      DigestAlgorithm::Sha1,     DigestAlgorithm::Sha224,
    DigestAlgorithm::Sha256,   DigestAlgorithm::Sha384,   DigestAlgorithm::Sha512,
    DigestAlgorithm::Sha3_256, DigestAlgorithm::Sha3_512, DigestAlgorithm::Blake2b512,
};

// Candidates per length, the algorithm download pages use most first.
constexpr std::array<DigestAlgorithm, 1> k32{DigestAlgorithm::Md5};
constexpr std::array<DigestAlgorithm, 1> k40{DigestAlgorithm::Sha1};
constexpr std::array<DigestAlgorithm, 1> k56{DigestAlgorithm::Sha224};
// Order matters here and in k128: matchingDigest tries candidates from the front.
constexpr std::array<DigestAlgorithm, 2> k64{DigestAlgorithm::Sha256, DigestAlgorithm::Sha3_256};
constexpr std::array<DigestAlgorithm, 1> k96{DigestAlgorithm::Sha384};
constexpr std::array<DigestAlgorithm, 3> k128{DigestAlgorithm::Sha512, DigestAlgorithm::Sha3_512,
                                              DigestAlgorithm::Blake2b512};

// Requires one of the nine declared enumerators; Sha3_256, for example, has value 6 and selects
// the seventh row.
const Entry& entry(DigestAlgorithm algorithm) { return kCatalog[static_cast<std::size_t>(algorithm)]; }

}  // namespace

std::span<const DigestAlgorithm> allDigestAlgorithms() { return kAll; }

std::string_view digestOptionName(DigestAlgorithm algorithm) { return entry(algorithm).option; }

std::optional<DigestAlgorithm> digestByOptionName(std::string_view name) {
    for (const Entry& e : kCatalog)
        if (e.option == name) return e.algorithm;
    return std::nullopt;
}

std::string_view digestDisplayName(DigestAlgorithm algorithm) { return entry(algorithm).display; }

std::string_view digestTag(DigestAlgorithm algorithm) { return entry(algorithm).tag; }

// Tags the usual tools also write: b2sum's "BLAKE2b-<bits>" (for lengths
// other than its default), and the SHA-2 tags of newer coreutils' cksum -a
// sha2 -l <bits> --tag.
struct OtherTag {
    std::string_view tag;
    DigestAlgorithm algorithm;
};
constexpr std::array<OtherTag, 5> kOtherTags{{
    {"BLAKE2b-512", DigestAlgorithm::Blake2b512},
    {"SHA2-224", DigestAlgorithm::Sha224},
    {"SHA2-256", DigestAlgorithm::Sha256},
    {"SHA2-384", DigestAlgorithm::Sha384},
    {"SHA2-512", DigestAlgorithm::Sha512},
}};

// No tag occurs in both tables, so the order of the two scans does not affect the result. Whole
// tags are compared: "BLAKE2b-256" matches nothing.
std::optional<DigestAlgorithm> digestByTag(std::string_view tag) {
    for (const OtherTag& other : kOtherTags)
        if (other.tag == tag) return other.algorithm;
    for (const Entry& e : kCatalog)
        if (e.tag == tag) return e.algorithm;
    return std::nullopt;
}

std::size_t digestHexLength(DigestAlgorithm algorithm) { return entry(algorithm).hexLength; }

std::span<const DigestAlgorithm> digestsOfLength(std::size_t hexDigits) {
    switch (hexDigits) {
        case 32: return k32;
        case 40: return k40;
        case 56: return k56;
        case 64: return k64;
        case 96: return k96;
        case 128: return k128;
        default: return {};
    }
}

std::span<const DigestAlgorithm> longChecksumCandidates(std::string_view text) {
    // Empty text passes this test, but its length of 0 then yields no candidates.
    if (!std::all_of(text.begin(), text.end(), isHexDigit)) return {};
    return digestsOfLength(text.size());
}

// The outer loop runs over candidates, so their order decides, not the order of `computed`. For
// 128 digits, SHA-512 is tried before BLAKE2b-512 even if the latter was computed first. A
// candidate without a computed value is passed over.
std::optional<DigestAlgorithm> matchingDigest(std::string_view text, std::span<const DigestValue> computed) {
    const std::span<const DigestAlgorithm> candidates = longChecksumCandidates(text);
    for (const DigestAlgorithm candidate : candidates)
        for (const DigestValue& value : computed)
            if (value.algorithm == candidate && ascii::equalIgnoringCase(text, value.hex)) return candidate;
    return std::nullopt;
}
