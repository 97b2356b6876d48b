/*
 * Feeds recorded and hand-made gpgv status text through the parser, the judge and the merger of
 * several runs, and compares the results with tables. Text goes through parseGpgvStatus into a
 * report with one record per signature; judgeStatus weighs that report together with gpgv's exit
 * status and the number of signed texts, and gives a verdict and a signer. For separate runs,
 * mergeRuns first joins the reports, and the joined report and exit status then go to the same
 * judge. The string constants are shared building blocks: tests join them to make several
 * signatures in one output, or shorten them to make a cut one.
 */
#include "signature/GpgvStatus.h"

#include <gtest/gtest.h>

#include <string>

using namespace signature;

namespace {

// Status output as gpgv 2.2.40 wrote it for the cases named.
constexpr const char* kFpr = "1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E";

// The SIG_ID and KEY_CONSIDERED lines must pass without adding a record or changing one. The
// closing line break matters too: tests append further status lines directly, and others cut it
// off to make an incomplete output.
const std::string kGood =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] KEY_CONSIDERED 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 0\n"
    "[GNUPG:] SIG_ID WZOR2wLE3McnCbjZIV2YzdF/Riw 2026-12-16 1797461732\n"
    "[GNUPG:] KEY_CONSIDERED 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 0\n"
    "[GNUPG:] GOODSIG 60CF0B7CDBAA7B5E Test Signer <signer@example.org>\n"
    "[GNUPG:] VALIDSIG 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 2026-12-16 1797461732 0 4 0 22 8 00 "
    "1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n";
// BADSIG names only the 16-digit key id and no VALIDSIG follows, so no full fingerprint is known.
// That is why tables expect the key id as the signer's fingerprint for a Bad verdict.
const std::string kBad =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] KEY_CONSIDERED 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 0\n"
    "[GNUPG:] BADSIG 60CF0B7CDBAA7B5E Test Signer <signer@example.org>\n";
// ERRSIG lists key id, key algorithm 22, hash algorithm 8, class 00, time, reason 9 and the
// fingerprint. Reason 9 is the missing key. No user id appears, so the expected user id for this
// text is empty.
const std::string kNoKey =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] ERRSIG 60CF0B7CDBAA7B5E 22 8 00 1797461732 9 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n"
    "[GNUPG:] NO_PUBKEY 60CF0B7CDBAA7B5E\n";
// VALIDSIG follows EXPKEYSIG here as it follows GOODSIG in kGood, so that line alone must not
// count as a good result.
const std::string kExpiredKey =
    "[GNUPG:] NEWSIG old@example.org\n"
    "[GNUPG:] KEYEXPIRED 1734389792\n"
    "[GNUPG:] EXPKEYSIG 6B24E3E2BC751E2D Old Signer <old@example.org>\n"
    "[GNUPG:] VALIDSIG 70C96668553D488F456737176B24E3E2BC751E2D 2023-12-18 1702940192 0 4 0 22 8 00 "
    "70C96668553D488F456737176B24E3E2BC751E2D\n";
// The second number after the date is when the signature expires: 1639954604 is 86400 seconds, one
// day, after its creation at 1639868204. The other recordings have 0 there, for no expiry.
const std::string kExpiredSig =
    "[GNUPG:] NEWSIG past@example.org\n"
    "[GNUPG:] EXPSIG BFB8280C68214AB2 Past Signer <past@example.org>\n"
    "[GNUPG:] VALIDSIG 62516B71094B8177E4B75156BFB8280C68214AB2 2021-12-18 1639868204 1639954604 4 0 22 8 00 "
    "62516B71094B8177E4B75156BFB8280C68214AB2\n";
// As with the expired key, VALIDSIG is present and gpgv exits 0; only the REVKEYSIG keyword tells
// this apart from a good signature.
const std::string kRevoked =
    "[GNUPG:] NEWSIG rev@example.org\n"
    "[GNUPG:] REVKEYSIG 02D4862F16D05010 Revoked Signer <rev@example.org>\n"
    "[GNUPG:] VALIDSIG D436EECD266F7F2A5A2B968802D4862F16D05010 2026-12-16 1797461793 0 4 0 22 8 00 "
    "D436EECD266F7F2A5A2B968802D4862F16D05010\n";
// The same ERRSIG keyword as in kNoKey, but with hash algorithm 2 (SHA-1) and reason 5 instead of
// 9. The judge has to answer Unsupported here and UnknownKey there, so it can't go by the keyword
// alone.
const std::string kSha1Refused =
    "[GNUPG:] NEWSIG signer@example.org\n"
    "[GNUPG:] ERRSIG 60CF0B7CDBAA7B5E 22 2 00 1797461865 5 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n";
// Holds a complete good signature between the text and the error, so a judge that stopped at
// GOODSIG would accept it. It is built from kGood during static initialization and must stay below
// it.
const std::string kSecondPlaintext =
    "[GNUPG:] PLAINTEXT 74 0 \n" + kGood + "[GNUPG:] ERROR proc_pkt.plaintext 89_BAD_DATA\n";

}  // namespace

TEST(GpgvStatus, ReadsOneRecordPerSignature) {
    // The two NEWSIG lines give two records in output order. The last line lacks the [GNUPG:]
    // prefix and must add nothing.
    const StatusReport report = parseGpgvStatus(kGood + kNoKey + "gpgv: prose is skipped\n");
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(report.signatures.size(), 2u);
    const StatusSignature& good = report.signatures[0];
    EXPECT_EQ(good.outcome, StatusSignature::Outcome::Good);
    EXPECT_TRUE(good.valid);
    EXPECT_EQ(good.userId, "Test Signer <signer@example.org>");
    EXPECT_EQ(good.keyId, "60CF0B7CDBAA7B5E");
    EXPECT_EQ(good.fingerprint, kFpr);
    // The 8 comes from VALIDSIG's "22 8 00": key algorithm, hash algorithm, signature class.
    EXPECT_EQ(good.hashAlgorithm, 8);
    const StatusSignature& unknown = report.signatures[1];
    EXPECT_EQ(unknown.outcome, StatusSignature::Outcome::Error);
    EXPECT_EQ(unknown.errorCode, 9);
    // With no VALIDSIG for this signature, the fingerprint comes from the last field of ERRSIG.
    EXPECT_EQ(unknown.fingerprint, kFpr);
    EXPECT_FALSE(report.cutShort);
}

// VALIDSIG's last field is the primary key; the first may be a subkey.
TEST(GpgvStatus, FingerprintIsThePrimaryKeys) {
    // The two fingerprints differ on purpose, A for the signing key and B for the primary key; in
    // the recorded outputs both are the same, so those could not show which field was read.
    const StatusReport report = parseGpgvStatus(
        "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 1111111111111111 Sub Signer\n"
        "[GNUPG:] VALIDSIG AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA 2026-12-16 1 0 4 0 22 8 00 "
        "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n");
    ASSERT_EQ(report.signatures.size(), 1u);
    EXPECT_EQ(report.signatures[0].fingerprint, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
}

// Decoding comes before the control characters are replaced: %0A and %09 first become a line break
// and a tab, then each turns into a question mark, as the raw escape octet does. Octets of UTF-8
// such as C3 BC pass through unchanged.
TEST(GpgvStatus, UserIdIsDecodedAndMadeSafeForOneLine) {
    EXPECT_EQ(decodeStatusText("J%C3%BCrgen %25 <j@x>"), "J\xC3\xBCrgen % <j@x>");
    // A line break in a user id could fake a second line on a terminal.
    EXPECT_EQ(decodeStatusText("Evil%0A[GNUPG:] GOODSIG%09x\x1b[2J"), "Evil?[GNUPG:] GOODSIG?x?[2J");
    // A percent sign without two hex digits after it is kept as it stands.
    EXPECT_EQ(decodeStatusText("100%"), "100%");
    // The input is 302 octets long, with a two-octet character at its end; the result may have at
    // most 260, the three dots included.
    const std::string longId = decodeStatusText(std::string(300, 'a') + "\xC3\xBC");
    EXPECT_LE(longId.size(), 260u);
    EXPECT_TRUE(longId.ends_with("..."));
}

TEST(GpgvStatus, OutputCutAtALimitIsNoticed) {
    // Five characters less takes away the line break and the last four digits of the fingerprint,
    // leaving a last line that still looks like a VALIDSIG.
    EXPECT_TRUE(parseGpgvStatus(kGood.substr(0, kGood.size() - 5)).cutShort);
}

TEST(JudgeStatus, EveryOutcome) {
    // Rows with two signatures fix the order of precedence within one report: Bad beats Good, Good
    // beats a revoked or unknown key, and a revoked key beats an expired one. Where the structure
    // is wrong or the output incomplete, the signer must be empty even though a GOODSIG named one.
    const struct {
        const char* name;
        std::string status;
        // The exit status can only spoil a result, not make one: kGood with 2 becomes
        // NotSignature, while an expired or revoked key comes with 0.
        int exitCode;
        // How many signed texts the caller expects: 0 for a detached signature, 1 for a
        // clear-signed file. A mismatch with the PLAINTEXT lines is refused both ways, one line
        // with 0 expected and no line with 1 expected.
        int plaintexts;
        Verdict verdict;
        std::string fingerprint;
        std::string userId;
    } cases[] = {
        {"good", kGood, 0, 0, Verdict::Good, kFpr, "Test Signer <signer@example.org>"},
        {"good clear-signed", "[GNUPG:] PLAINTEXT 74 0 \n" + kGood, 0, 1, Verdict::Good, kFpr,
         "Test Signer <signer@example.org>"},
        {"bad", kBad, 1, 0, Verdict::Bad, "60CF0B7CDBAA7B5E", "Test Signer <signer@example.org>"},
        {"key not added", kNoKey, 2, 0, Verdict::UnknownKey, kFpr, ""},
        {"expired key (gpgv exits 0)", kExpiredKey, 0, 0, Verdict::ExpiredKey,
         "70C96668553D488F456737176B24E3E2BC751E2D", "Old Signer <old@example.org>"},
        {"expired signature", kExpiredSig, 1, 0, Verdict::ExpiredSignature, "62516B71094B8177E4B75156BFB8280C68214AB2",
         "Past Signer <past@example.org>"},
        {"revoked key (gpgv exits 0)", kRevoked, 0, 0, Verdict::RevokedKey, "D436EECD266F7F2A5A2B968802D4862F16D05010",
         "Revoked Signer <rev@example.org>"},
        {"SHA-1 refused", kSha1Refused, 2, 0, Verdict::Unsupported, kFpr, ""},
        // A second signature by a key not added does not spoil a good one.
        {"good and unknown", kGood + kNoKey, 2, 0, Verdict::Good, kFpr, "Test Signer <signer@example.org>"},
        {"good and bad", kGood + kBad, 1, 0, Verdict::Bad, "60CF0B7CDBAA7B5E", "Test Signer <signer@example.org>"},
        {"good and revoked", kRevoked + kGood, 0, 0, Verdict::Good, kFpr, "Test Signer <signer@example.org>"},
        {"revoked before expired", kExpiredKey + kRevoked, 0, 0, Verdict::RevokedKey,
         "D436EECD266F7F2A5A2B968802D4862F16D05010", "Revoked Signer <rev@example.org>"},
        // The structure around a good signature is wrong.
        {"second signed text", kSecondPlaintext, 2, 1, Verdict::NotSignature, "", ""},
        {"a signed text where none belongs", "[GNUPG:] PLAINTEXT 62 0 x\n" + kGood, 0, 0, Verdict::NotSignature, "",
         ""},
        {"no signed text written", kGood, 0, 1, Verdict::NotSignature, "", ""},
        {"good but an error", kGood + "[GNUPG:] FAILURE gpgv 1\n", 2, 0, Verdict::NotSignature, "", ""},
        {"good but gpgv failed", kGood, 2, 0, Verdict::NotSignature, "", ""},
        {"good but no VALIDSIG", "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 60CF0B7CDBAA7B5E T\n", 0, 0, Verdict::NotSignature,
         "", ""},
        {"good but cut short", kGood.substr(0, kGood.size() - 1), 0, 0, Verdict::VerifierFailed, "", ""},
        // Nothing that is a signature.
        {"garbage", "[GNUPG:] NODATA 1\n[GNUPG:] NODATA 2\n", 2, 0, Verdict::NotSignature, "", ""},
        {"not a detached signature", "", 2, 0, Verdict::NotSignature, "", ""},
        {"damaged armor", "[GNUPG:] BADARMOR\n", 2, 0, Verdict::NotSignature, "", ""},
        {"silent success", "", 0, 0, Verdict::VerifierFailed, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Judgement j = judgeStatus(parseGpgvStatus(c.status), c.exitCode, c.plaintexts);
        EXPECT_EQ(j.verdict, c.verdict);
        EXPECT_EQ(j.signer.fingerprint, c.fingerprint);
        EXPECT_EQ(j.signer.userId, c.userId);
    }
}

TEST(JudgeStatus, RefusedSha1IsNamed) {
    // Unsupported alone would not tell a user why, so the detail text has to name the algorithm.
    EXPECT_NE(judgeStatus(parseGpgvStatus(kSha1Refused), 2, 0).detail.find("SHA-1"), std::string::npos);
}

namespace {

// A second signer's findings, as gpgv 2.2.40 words them.
constexpr const char* kOtherFpr = "70C96668553D488F456737176B24E3E2BC751E2D";
// Has a different key from kGood, so joining the two makes one output with two signers, and
// putting them in separate runs makes a conflict at the same place.
const std::string kOtherGood =
    "[GNUPG:] NEWSIG other@example.org\n"
    "[GNUPG:] GOODSIG 6B24E3E2BC751E2D Other Signer <other@example.org>\n"
    "[GNUPG:] VALIDSIG 70C96668553D488F456737176B24E3E2BC751E2D 2026-12-16 1797461732 0 4 0 22 8 00 "
    "70C96668553D488F456737176B24E3E2BC751E2D\n";
const std::string kOtherBad =
    "[GNUPG:] NEWSIG other@example.org\n"
    "[GNUPG:] BADSIG 6B24E3E2BC751E2D Other Signer <other@example.org>\n";
const std::string kOtherNoKey =
    "[GNUPG:] NEWSIG other@example.org\n"
    "[GNUPG:] ERRSIG 6B24E3E2BC751E2D 22 8 00 1797461732 9 70C96668553D488F456737176B24E3E2BC751E2D\n"
    "[GNUPG:] NO_PUBKEY 6B24E3E2BC751E2D\n";
// The first signer's key as a copy that holds its revocation.
const std::string kRevokedCopy =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] REVKEYSIG 60CF0B7CDBAA7B5E Test Signer <signer@example.org>\n"
    "[GNUPG:] VALIDSIG 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 2026-12-16 1797461732 0 4 0 22 8 00 "
    "1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n";
// Its key found but unreadable (a keyring cut short in its keyblock).
const std::string kDamagedKey =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] ERRSIG 60CF0B7CDBAA7B5E 22 8 00 1797461732 6 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n";
// The line that opens a clear-signed run; prepended to a recording, it makes one signed text.
const std::string kPlaintext = "[GNUPG:] PLAINTEXT 74 0 \n";
// GOODSIG may name the key by its fingerprint where ERRSIG gives the key id.
const std::string kGoodByFingerprint =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] GOODSIG 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E Test Signer <signer@example.org>\n"
    "[GNUPG:] VALIDSIG 1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E 2026-12-16 1797461732 0 4 0 22 8 00 "
    "1E2D6A475D6DB5BC2BC05B1260CF0B7CDBAA7B5E\n";

}  // namespace

// Runs of gpgv each with one file's keys, as one run that had them all.
TEST(GpgvMergeRuns, EachSignatureFromTheRunThatHadItsKey) {
    const std::string signer = "Test Signer <signer@example.org>";
    const std::string other = "Other Signer <other@example.org>";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int>> runs;  // status, exit status
        int plaintexts;
        Verdict verdict;
        std::string fingerprint;
        std::string userId;
        // For each signature by its place in the input, the index of the run whose finding was
        // taken. In "a run that stopped at BAD", run 1 supplies the first signature and only run 0
        // reached the second, giving {1, 0}. When runs find the same, the earliest one is named,
        // as {0} for a key in no run.
        std::vector<std::size_t> from;
    } cases[] = {
        {"the key in a later run", {{kNoKey, 2}, {kNoKey, 2}, {kGood, 0}}, 0, Verdict::Good, kFpr, signer, {2}},
        {"BAD where the key was", {{kNoKey, 2}, {kBad, 1}}, 0, Verdict::Bad, "60CF0B7CDBAA7B5E", signer, {1}},
        {"BAD wins over a good copy", {{kGood, 0}, {kBad, 1}}, 0, Verdict::Bad, "60CF0B7CDBAA7B5E", signer, {1}},
        {"a revoked copy wins over a good one",
         {{kGood, 0}, {kRevokedCopy, 0}},
         0,
         Verdict::RevokedKey,
         kFpr,
         signer,
         {1}},
        {"a key damaged in one file, whole in another",
         {{kDamagedKey, 2}, {kGood, 0}},
         0,
         Verdict::Good,
         kFpr,
         signer,
         {1}},
        {"the key in no run", {{kNoKey, 2}, {kNoKey, 2}}, 0, Verdict::UnknownKey, kFpr, "", {0}},
        {"a run that ended mid-way", {{"[GNUPG:] NEWSIG\n", 2}, {kGood, 0}}, 0, Verdict::Good, kFpr, signer, {1}},
        {"two signers, each key in its own file",
         {{kGood + kOtherNoKey, 2}, {kNoKey + kOtherGood, 2}},
         0,
         Verdict::Good,
         kFpr,
         signer,
         {0, 1}},
        {"two signers, one key added nowhere",
         {{kGood + kOtherNoKey, 2}, {kNoKey + kOtherNoKey, 2}},
         0,
         Verdict::Good,
         kFpr,
         signer,
         {0, 0}},
        {"the second signer BAD in its run",
         {{kGood + kOtherNoKey, 2}, {kNoKey + kOtherBad, 1}},
         0,
         Verdict::Bad,
         "6B24E3E2BC751E2D",
         other,
         {0, 1}},
        // gpgv stops at a BAD signature: the later ones are missing there.
        {"a run that stopped at BAD",
         {{kNoKey + kOtherGood, 2}, {kBad, 1}},
         0,
         Verdict::Bad,
         "60CF0B7CDBAA7B5E",
         signer,
         {1, 0}},
        {"SHA-1 refused in every run", {{kSha1Refused, 2}, {kSha1Refused, 2}}, 0, Verdict::Unsupported, kFpr, "", {0}},
        {"clear-signed, one text each",
         {{kPlaintext + kNoKey, 2}, {kPlaintext + kGood, 0}},
         1,
         Verdict::Good,
         kFpr,
         signer,
         {1}},
        {"clear-signed, a second text in any run",
         {{kSecondPlaintext, 2}, {kPlaintext + kNoKey, 2}},
         1,
         Verdict::NotSignature,
         "",
         "",
         {0}},
        // What is wrong with the input, or with a run, spoils a good finding.
        {"damaged armor seen by one run",
         {{kNoKey + "[GNUPG:] BADARMOR\n", 2}, {kGood, 0}},
         0,
         Verdict::NotSignature,
         "",
         "",
         {1}},
        {"a report cut short",
         {{kGood, 0}, {kNoKey.substr(0, kNoKey.size() - 1), 2}},
         0,
         Verdict::VerifierFailed,
         "",
         "",
         {0}},
        {"an exit its findings do not explain", {{kNoKey, 2}, {kGood, 2}}, 0, Verdict::NotSignature, "", "", {1}},
        {"another key at the same place", {{kGood, 0}, {kOtherGood, 0}}, 0, Verdict::NotSignature, "", "", {0}},
        {"the same key by its fingerprint in one run",
         {{kNoKey, 2}, {kGoodByFingerprint, 0}},
         0,
         Verdict::Good,
         kFpr,
         signer,
         {1}},
    };
    // Copies of one signature are ranked differently from separate signatures in one report: a
    // revoked finding at the same place beats a good one, whereas a good signature beside another
    // signer's revoked one stays Good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GpgvRun> runs;
        for (const auto& [status, exitCode] : c.runs) runs.push_back({parseGpgvStatus(status), exitCode});
        const MergedRuns merged = mergeRuns(runs);
        // The merged exit status can't simply be the highest one. In the first row the runs end
        // with 2, 2 and 0, and a lone good signature judged with 2 would be NotSignature, not
        // Good.
        const Judgement j = judgeStatus(merged.run.report, merged.run.exitCode, c.plaintexts);
        EXPECT_EQ(j.verdict, c.verdict) << j.detail;
        EXPECT_EQ(j.signer.fingerprint, c.fingerprint);
        EXPECT_EQ(j.signer.userId, c.userId);
        EXPECT_EQ(merged.from, c.from);
    }
}

// Merging must be neutral for a single run, including contradictory ones: kGood with exit status 2
// has to keep that 2, or the merge would turn a refused result into a good one.
TEST(GpgvMergeRuns, OneRunIsItsOwnMerge) {
    for (const auto& [status, exitCode] : std::vector<std::pair<std::string, int>>{
             {kGood, 0}, {kGood, 2}, {kGood + kNoKey, 2}, {kBad, 1}, {"", 2}, {"[GNUPG:] NEWSIG\n", 0}}) {
        // The rows have no names, so the status text itself marks a failure.
        SCOPED_TRACE(status);
        const GpgvRun run{parseGpgvStatus(status), exitCode};
        const MergedRuns merged = mergeRuns({run});
        EXPECT_EQ(merged.run.exitCode, exitCode);
        EXPECT_EQ(merged.run.report.signatures.size(), run.report.signatures.size());
        // Compares the two verdicts with each other, not with a fixed one; what each should be is
        // settled by the JudgeStatus table.
        EXPECT_EQ(judgeStatus(merged.run.report, merged.run.exitCode, 0).verdict,
                  judgeStatus(run.report, run.exitCode, 0).verdict);
    }
}

// When one run with every key is not the last word, and what a run without
// the signed data tells.
TEST(GpgvMergeRuns, WhatCallsForRunsOnEachKeyring) {
    const struct {
        const char* name;
        std::string status;
        // True while some signature has no usable finding, since a run on another keyring could
        // still change it. A BAD one settles the whole report, even beside a key not added.
        bool unsettled;
        // One signature whose key was found is enough. An ERRSIG counts as well when its reason is
        // not the missing key: reasons 5 and 6 give true, 9 gives false.
        bool findsKey;
    } cases[] = {
        {"good", kGood, false, true},
        {"no public key", kNoKey, true, false},
        {"key found but unreadable", kDamagedKey, true, true},
        {"SHA-1 refused", kSha1Refused, true, true},
        {"no outcome", "[GNUPG:] NEWSIG\n", true, false},
        {"good and a key not added", kGood + kOtherNoKey, true, true},
        {"BAD and a key not added (BAD wins)", kOtherNoKey + kBad, false, true},
        {"expired signature", kExpiredSig, false, true},
        {"revoked", kRevoked, false, true},
        {"no signature at all", "[GNUPG:] NODATA 1\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the report goes in, without an exit status, so both answers rest on the status
        // lines alone.
        EXPECT_EQ(leavesUnsettled(parseGpgvStatus(c.status)), c.unsettled);
        EXPECT_EQ(findsAnyKey(parseGpgvStatus(c.status)), c.findsKey);
    }
}
