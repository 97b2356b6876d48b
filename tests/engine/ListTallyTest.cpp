// Whether a checked list passed: sha256sum -c's rules (--strict,
// --ignore-missing) and the list's signature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ListTally.h"

namespace {

using O = ListTally::Outcome;

struct TallyCase {
    const char* label;
    std::vector<O> outcomes;
    std::size_t malformed;
    // Passed by the rules alone, and whether --strict or --ignore-missing
    // changes that: "plain strict ignoreMissing both", 'P' passed, 'F' not.
    const char* passes;
};

void PrintTo(const TallyCase& c, std::ostream* os) { *os << c.label; }

class TallyRules : public ::testing::TestWithParam<TallyCase> {};

TEST_P(TallyRules, PassesByTheRulesAndTheSignature) {
    const TallyCase& c = GetParam();
    ListTally tally;
    for (const O o : c.outcomes) tally.add(o);
    for (std::size_t i = 0; i < c.malformed; ++i) tally.addMalformed();
    ASSERT_EQ(tally.counts().entries, c.outcomes.size());
    ASSERT_EQ(std::string(c.passes).size(), 4u);
    for (const bool strict : {false, true})
        for (const bool ignoreMissing : {false, true})
            for (const bool requireSignature : {false, true})
                for (const char* signature : {"good", "bad", "none"}) {
                    const bool good = signature[0] == 'g', bad = signature[0] == 'b';
                    // A BAD signature fails every list; a required one that
                    // is not good too; else the rules decide.
                    const bool want = !bad && (good || !requireSignature) &&
                                      c.passes[(strict ? 1 : 0) + (ignoreMissing ? 2 : 0)] == 'P';
                    EXPECT_EQ(tally.passed({strict, ignoreMissing, requireSignature}, good, bad), want)
                        << "strict " << strict << ", ignoreMissing " << ignoreMissing << ", requireSignature "
                        << requireSignature << ", signature " << signature;
                }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TallyRules,
                         ::testing::Values(TallyCase{"OneOk", {O::Ok}, 0, "PPPP"},
                                           TallyCase{"SeveralOk", {O::Ok, O::Ok, O::Ok}, 0, "PPPP"},
                                           TallyCase{"NothingListed", {}, 0, "FFFF"},
                                           TallyCase{"OnlyImproperLines", {}, 2, "FFFF"},
                                           TallyCase{"OneFailed", {O::Ok, O::Failed, O::Ok}, 0, "FFFF"},
                                           TallyCase{"OnlyFailed", {O::Failed}, 0, "FFFF"},
                                           // Unreadable is never ignored; missing is with --ignore-missing.
                                           TallyCase{"OneUnreadable", {O::Ok, O::Unreadable}, 0, "FFFF"},
                                           TallyCase{"OneMissing", {O::Missing, O::Ok}, 0, "FFPP"},
                                           // Nothing verified: no pass even when the missing are ignored.
                                           TallyCase{"OnlyMissing", {O::Missing, O::Missing}, 0, "FFFF"},
                                           TallyCase{"ImproperLineBesideOk", {O::Ok}, 1, "PFPF"},
                                           TallyCase{"ImproperLineAndMissing", {O::Ok, O::Missing}, 3, "FFPF"},
                                           // A file whose digest cannot be computed here was not checked.
                                           TallyCase{"OneUnavailable", {O::Ok, O::Unavailable}, 0, "FFFF"},
                                           TallyCase{"OnlyUnavailable", {O::Unavailable}, 0, "FFFF"},
                                           TallyCase{"OneNotChecked", {O::Ok, O::NotChecked}, 0, "FFFF"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A list's files are read only when its signature lets them count.
TEST(Tally, EntriesAreCheckedOnlyWhenTheSignatureLetsThemCount) {
    for (const bool requireSignature : {false, true})
        for (const char* signature : {"good", "bad", "none"}) {
            const bool good = signature[0] == 'g', bad = signature[0] == 'b';
            EXPECT_EQ(ListTally::entriesChecked({false, false, requireSignature}, good, bad),
                      !bad && (good || !requireSignature))
                << signature << ", requireSignature " << requireSignature;
        }
}

TEST(Tally, CountsEachOutcomeAndWhatIsUnreadableUnderTheRules) {
    ListTally tally;
    for (const O o : {O::Ok, O::Failed, O::Unreadable, O::Missing, O::Missing, O::Unavailable, O::NotChecked, O::Ok})
        tally.add(o);
    tally.addMalformed();
    const ListTally::Counts& n = tally.counts();
    EXPECT_EQ(n.entries, 8u);
    EXPECT_EQ(n.ok, 2u);
    EXPECT_EQ(n.failed, 1u);
    EXPECT_EQ(n.unreadable, 1u);
    EXPECT_EQ(n.missing, 2u);
    EXPECT_EQ(n.unavailable, 1u);
    EXPECT_EQ(n.notChecked, 1u);
    EXPECT_EQ(n.malformed, 1u);
    EXPECT_EQ(tally.verified(), 3u);
    EXPECT_EQ(tally.unreadable({}), 3u);
    EXPECT_EQ(tally.unreadable({.ignoreMissing = true}), 1u);
}

}  // namespace
