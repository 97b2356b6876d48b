/*
 * Works out which algorithms could have made a checksum, weighs the digests computed so far
 * against it and picks what to compute next. The ordered list from listedCandidates goes to
 * standing, which sorts it by result, and nextRead turns that sorting into the next set. Nothing
 * is remembered between calls, so the caller hands standing all digests computed so far after each
 * read.
 */
#include "engine/Candidates.h"

#include <algorithm>

#include "common/AsciiCase.h"

std::vector<DigestAlgorithm> listedCandidates(const ListEntry& entry, std::optional<DigestAlgorithm> preferred) {
    if (entry.tagged) return {*entry.tagged};
    const std::span<const DigestAlgorithm> candidates = digestsOfLength(entry.digits.size());
    if (candidates.empty()) return {};  // 8 digits: a CRC-32
    // A preferred algorithm of another length is ignored, not refused: SHA-512 preferred with 64
    // digits still leaves all candidates of that length.
    if (preferred && std::find(candidates.begin(), candidates.end(), *preferred) != candidates.end())
        return {*preferred};
    return {candidates.begin(), candidates.end()};
}

bool sameKind(std::span<const DigestAlgorithm> a, std::span<const DigestAlgorithm> b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return std::any_of(a.begin(), a.end(),
                       [&b](DigestAlgorithm v) { return std::find(b.begin(), b.end(), v) != b.end(); });
}

bool contradicts(std::span<const DigestAlgorithm> a, std::string_view aDigits, std::span<const DigestAlgorithm> b,
                 std::string_view bDigits) {
    return sameKind(a, b) && !ascii::equalIgnoringCase(aDigits, bDigits);
}

Standing standing(std::span<const DigestAlgorithm> candidates, std::string_view digits,
                  std::span<const DigestValue> computed) {
    Standing s;
    for (const DigestAlgorithm a : candidates) {
        const auto value =
            std::find_if(computed.begin(), computed.end(), [a](const DigestValue& v) { return v.algorithm == a; });
        // Both lists keep the candidates' order, on which nextRead relies when it takes the front
        // one.
        if (value == computed.end())
            s.untried.push_back(a);
        else if (!s.match && ascii::equalIgnoringCase(value->hex, digits))
            s.match = a;
        else if (!ascii::equalIgnoringCase(value->hex, digits))
            s.mismatched.push_back(a);
    }
    return s;
}

std::vector<DigestAlgorithm> nextRead(const Standing& standing, bool rereadable) {
    if (standing.match || standing.untried.empty()) return {};
    if (standing.mismatched.empty()) {
        if (!rereadable) return standing.untried;
        return {standing.untried.front()};
    }
    return standing.untried;
}
