// Which algorithms a published checksum is tried with, in which reads of
// the file, and when two checksums for one file contradict each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/AsciiCase.h"
#include "engine/Candidates.h"

namespace {

using A = DigestAlgorithm;
using Algorithms = std::vector<A>;

// Sixty-four hex digits, the length of a 256-bit digest. The letters in it matter: they make the
// upper-case copy below a different string.
const std::string kListed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Differs from kListed in the first digit alone, so a comparison that overlooked even that one
// digit would turn the mismatch rows into matches.
const std::string kOther = "f123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The order carries meaning: the first entry is the one a rereadable file is expected to be tried
// with alone, so swapping entries changes the expected reads.
const Algorithms k64 = {A::Sha256, A::Sha3_256};
const Algorithms k128 = {A::Sha512, A::Sha3_512, A::Blake2b512};

// One row of the table: candidates and computed go in, the rest is what must come out. Rows are
// filled by position, so a new field has to be added in the same place in each of them.
struct StandingCase {
    const char* label;
    Algorithms candidates;
    std::vector<DigestValue> computed;
    std::optional<A> match;
    Algorithms untried, mismatched;
    Algorithms nextRereadable, nextOnce;  // nextRead for a file that can be read again, and one that cannot
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StandingCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.label; }

class StandingOf : public ::testing::TestWithParam<StandingCase> {};

TEST_P(StandingOf, SaysWhatIsLeftToRead) {
    const StandingCase& c = GetParam();
    // The published digits are kListed in all rows, so a row gets its match or mismatch purely
    // from the digits in computed. The k128 rows also use these 64 digits, which relies on
    // standing comparing digits without checking their length.
    const Standing s = standing(c.candidates, kListed, c.computed);
    EXPECT_EQ(s.match, c.match);
    EXPECT_EQ(s.untried, c.untried);
    EXPECT_EQ(s.mismatched, c.mismatched);
    EXPECT_EQ(nextRead(s, true), c.nextRereadable);
    EXPECT_EQ(nextRead(s, false), c.nextOnce);
}

// Built from kListed at start-up, and constants of one source file are initialised in the order
// they are written, so this must stay below kListed.
const std::string kListedUpper = ascii::upper(kListed);

// For example, MostLikelyMismatched starts from three candidates with Sha512 already computed as
// kOther: Sha512 moves to mismatched, the two left are untried, and both kinds of file get those
// two in one read. The labels become test names, so they must be unique and hold no blanks or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StandingOf,
    ::testing::Values(
        // Nothing read yet: the most likely alone, or all in the one read.
        StandingCase{"NothingReadYet", k64, {}, {}, k64, {}, {A::Sha256}, k64},
        StandingCase{"NothingReadYetOf128", k128, {}, {}, k128, {}, {A::Sha512}, k128},
        StandingCase{"OneCandidate", {A::Md5}, {}, {}, {A::Md5}, {}, {A::Md5}, {A::Md5}},
        // A match ends it, whatever is left, letter case aside.
        StandingCase{"MostLikelyMatches", k64, {{A::Sha256, kListedUpper}}, A::Sha256, {A::Sha3_256}, {}, {}, {}},
        StandingCase{
            "OtherMatches", k64, {{A::Sha256, kOther}, {A::Sha3_256, kListed}}, A::Sha3_256, {}, {A::Sha256}, {}, {}},
        // After a mismatch, every other one in one more read.
        StandingCase{"MostLikelyMismatched",
                     k128,
                     {{A::Sha512, kOther}},
                     {},
                     {A::Sha3_512, A::Blake2b512},
                     {A::Sha512},
                     {A::Sha3_512, A::Blake2b512},
                     {A::Sha3_512, A::Blake2b512}},
        StandingCase{"ALessLikelyOneMismatched",
                     k64,
                     {{A::Sha3_256, kOther}},
                     {},
                     {A::Sha256},
                     {A::Sha3_256},
                     {A::Sha256},
                     {A::Sha256}},
        StandingCase{"AllMismatched", k64, {{A::Sha3_256, kOther}, {A::Sha256, kOther}}, {}, {}, k64, {}, {}},
        // Only the candidates' own results count.
        StandingCase{"OtherAlgorithmsResultsIgnored",
                     k64,
                     {{A::Md5, kListed}, {A::Sha512, kListed}},
                     {},
                     k64,
                     {},
                     {A::Sha256},
                     k64},
        StandingCase{"NoCandidates", {}, {{A::Sha256, kListed}}, {}, {}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Reads a file as nextRead says until it says nothing more, with `truth`
// the algorithm that made the listed digits (none: it is no candidate's):
// how many reads it took, and what was computed.
struct Reads {
    // Counts the reads that had something to compute; the last question, answered with an empty
    // list, is not counted.
    int count = 0;
    std::vector<DigestValue> computed;
};
Reads readAsTold(const Algorithms& candidates, std::optional<A> truth, bool rereadable) {
    Reads r;
    for (;;) {
        // The standing is worked out afresh from all results so far, so what one read computed
        // decides what the next one asks for.
        const std::vector<A> next = nextRead(standing(candidates, kListed, r.computed), rereadable);
        if (next.empty()) return r;
        // The increment comes first in the condition so that it also runs for rereadable files.
        // The failure is not fatal, and the loop goes on to its normal end.
        if (++r.count > 1 && !rereadable) ADD_FAILURE() << "a file that is there once read twice";
        for (const A a : next) {
            // Checked before the result is added, so an algorithm named twice within one read is
            // caught as well as one repeated in a later read.
            const bool again = std::any_of(r.computed.begin(), r.computed.end(),
                                           [a](const DigestValue& v) { return v.algorithm == a; });
            EXPECT_FALSE(again) << "an algorithm computed twice";
            // An empty truth equals no algorithm, so all results then become kOther and no
            // candidate can match.
            r.computed.push_back({a, a == truth ? kListed : kOther});
        }
        // Two reads are the most expected; this stops a nextRead that keeps asking from hanging
        // the test.
        if (r.count > 3) {
            ADD_FAILURE() << "never ends";
            return r;
        }
    }
}

TEST(NextRead, TheMostLikelyFirstThenTheOthersInOneMoreRead) {
    for (const Algorithms& candidates : {k64, k128}) {
        // Runs one past the end on purpose: the last round stands for digits that no candidate
        // made. For k64 that is i = 0, 1 and then 2 for none.
        for (std::size_t i = 0; i <= candidates.size(); ++i) {
            const std::optional<A> truth = i < candidates.size() ? std::optional<A>(candidates[i]) : std::nullopt;
            SCOPED_TRACE("candidates " + std::to_string(candidates.size()) + ", made by #" + std::to_string(i));
            const Reads again = readAsTold(candidates, truth, true);
            // With k128 and i = 2, the first read computes Sha512 and misses, the second computes
            // the two others: 2 reads, 3 results. No match at all costs the same 2 reads.
            EXPECT_EQ(again.count, i == 0 ? 1 : 2);
            EXPECT_EQ(standing(candidates, kListed, again.computed).match, truth);
            // A match in the first read ends it; a second computes all the others.
            EXPECT_EQ(again.computed.size(), i == 0 ? 1 : candidates.size());
            const Reads once = readAsTold(candidates, truth, false);
            EXPECT_EQ(once.count, 1);
            // Holds even when the first candidate is the right one, since a file readable once
            // leaves no chance to compute the others later.
            EXPECT_EQ(once.computed.size(), candidates.size());
            EXPECT_EQ(standing(candidates, kListed, once.computed).match, truth);
        }
    }
}

// An empty algorithm list marks a CRC-32, which has no DigestAlgorithm in these rows.
struct ContradictCase {
    const char* label;
    Algorithms a;
    std::string aDigits;
    Algorithms b;
    std::string bDigits;
    bool contradicts;
};

void PrintTo(const ContradictCase& c, std::ostream* os) { *os << c.label; }

class TwoChecksums : public ::testing::TestWithParam<ContradictCase> {};

TEST_P(TwoChecksums, ContradictOnlyWhenOfOneKindAndDifferent) {
    const ContradictCase& c = GetParam();
    // Asked in both orders with the same expected answer, so a check that looks at one side's list
    // alone would be caught.
    EXPECT_EQ(contradicts(c.a, c.aDigits, c.b, c.bDigits), c.contradicts);
    EXPECT_EQ(contradicts(c.b, c.bDigits, c.a, c.aDigits), c.contradicts) << "either way round";
}

const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

// The lists need to overlap, not to be equal: {Sha256, Sha3_256} against {Sha256} contradicts,
// while Sha512 against Sha3_512 does not, though both have 128 digits. Two empty lists count as
// the same kind, an empty one against Sha256 does not. kListed + kListed makes 128 digits.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TwoChecksums,
    ::testing::Values(
        ContradictCase{"SameTagOtherDigits", {A::Sha256}, kListed, {A::Sha256}, kOther, true},
        ContradictCase{"SameTagSameDigits", {A::Sha256}, kListed, {A::Sha256}, kListed, false},
        ContradictCase{"SameDigitsOtherCase", {A::Sha256}, kListed, {A::Sha256}, kListedUpper, false},
        ContradictCase{"Untagged64AndSha256Tag", k64, kListed, {A::Sha256}, kOther, true},
        ContradictCase{"TwoUntagged128", k128, kListed + kListed, k128, kOther + kListed, true},
        ContradictCase{"Crc32s", {}, "352441c2", {}, "12345678", true},
        ContradictCase{"Crc32sOtherCase", {}, "352441c2", {}, "352441C2", false},
        ContradictCase{"Crc32AndSha256", {}, "352441c2", {A::Sha256}, kOther, false},
        ContradictCase{"Md5AndSha256", {A::Md5}, kMd5, {A::Sha256}, kOther, false},
        ContradictCase{
            "Sha512AndSha3_512Tags", {A::Sha512}, kListed + kListed, {A::Sha3_512}, kOther + kListed, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
