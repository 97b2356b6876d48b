/*
 * Pins the exact sentences shown to a user for a signature result. A helper builds a result with
 * the same signer, file name and key folder for whichever verdict is asked, and describe turns it
 * into words for a list, a file or pasted text. Fingerprint grouping and home shortening are
 * tested alone first, since the sentences are built with both. A final sweep over the verdicts
 * makes sure that a failed check cannot read like a good one.
 */
#include "signature/SignatureWords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace signature;

namespace {

const std::string kFpr = "086AD5BAD02181F375294973EF14D5ACF628E3A6";
const std::string kGrouped = "086A D5BA D021 81F3 7529 4973 EF14 D5AC F628 E3A6";

// Fills the signer and key folder even for verdicts that would lack them, so differences in
// wording come from the verdict, the subject and the detail alone.
SignatureResult result(Verdict verdict, std::string detail = {}) {
    SignatureResult r;
    r.verdict = verdict;
    r.signer = {"Velko Test Signer <signer@test.invalid>", kFpr};
    r.signatureName = "SHA256SUMS.sign";
    r.detail = std::move(detail);
    r.keyFolder = "/home/person/.local/share/velko-crc32/keys";
    return r;
}

}  // namespace

TEST(GroupedFingerprint, FoursForFingerprintsOnly) {
    EXPECT_EQ(groupedFingerprint(kFpr), kGrouped);
    // This has 16 digits, against the 40 of kFpr, which split into ten groups of four.
    EXPECT_EQ(groupedFingerprint("EF14D5ACF628E3A6"), "EF14D5ACF628E3A6");  // a key id stays whole
    EXPECT_EQ(groupedFingerprint(""), "");
}

TEST(HomeShortened, OnlyUnderHome) {
    EXPECT_EQ(homeShortened("/home/person/.local/share/k", "/home/person"), "~/.local/share/k");
    // A slash at the end of the home folder must not change the result.
    EXPECT_EQ(homeShortened("/home/person/.local/share/k", "/home/person/"), "~/.local/share/k");
    // The match must end at a folder boundary: /home/person is a plain text prefix of
    // /home/personal, yet not its parent.
    EXPECT_EQ(homeShortened("/home/personal/k", "/home/person"), "/home/personal/k");
    // getenv returns null when HOME is not set, and the path then stays whole.
    EXPECT_EQ(homeShortened("/data/k", nullptr), "/data/k");
}

// HOME must be /home/person here, because the unknown-key sentence expects the key folder of
// result() written with a tilde.
TEST(Describe, WordsForEveryVerdict) {
    ::setenv("HOME", "/home/person", 1);
    const std::string signer = "Velko Test Signer <signer@test.invalid> (" + kGrouped + ")";
    const struct {
        SignatureResult result;
        Subject subject;
        std::string words;
    } cases[] = {
        {result(Verdict::Good), Subject::List, "the list is signed by " + signer},
        {result(Verdict::Good), Subject::File, "the file is signed by " + signer},
        {result(Verdict::Bad), Subject::List,
         "BAD signature: SHA256SUMS.sign does not match the list; do not trust the list or the files it names"},
        {result(Verdict::Bad), Subject::File,
         "BAD signature: SHA256SUMS.sign does not match the file; do not trust the file"},
        {result(Verdict::UnknownKey), Subject::List,
         "the list is signed by a key you have not added (" + kGrouped +
             "); to trust it, add the key's file to ~/.local/share/velko-crc32/keys"},
        {result(Verdict::ExpiredKey), Subject::List,
         "the list's signature was made by " + signer + ", whose key has expired; do not rely on it"},
        {result(Verdict::ExpiredSignature), Subject::PastedText,
         "the pasted text's signature by " + signer + " has expired; do not rely on it"},
        {result(Verdict::RevokedKey), Subject::File,
         "the file is signed by " + signer + ", whose key its owner has revoked; do not trust it"},
        {result(Verdict::NoSignature), Subject::List, "the list has no signature"},
        {result(Verdict::VerifierMissing, "gpgv is not installed (Debian package gpgv)"), Subject::List,
         "the signature cannot be checked: gpgv is not installed (Debian package gpgv)"},
        {result(Verdict::NotSignature, "SHA256SUMS.sign is damaged or cut short"), Subject::List,
         "the signature cannot be checked: SHA256SUMS.sign is damaged or cut short"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.result, c.subject), c.words);
    // A key with no user id is named by its fingerprint.
    SignatureResult anonymous = result(Verdict::Good);
    // Without a user id the fingerprint stands in the sentence itself, not in brackets after a
    // name.
    anonymous.signer.userId.clear();
    EXPECT_EQ(describe(anonymous, Subject::List), "the list is signed by the key " + kGrouped);
}

// Whatever failed, the words never sound like a pass.
TEST(Describe, NothingButGoodSaysSignedBy) {
    // Relies on the verdicts being numbered without gaps from 0 to Stopped. A verdict placed after
    // Stopped would not be visited.
    for (int v = 0; v <= static_cast<int>(Verdict::Stopped); ++v) {
        const auto verdict = static_cast<Verdict>(v);
        const std::string words = describe(result(verdict, "because"), Subject::List);
        if (verdict == Verdict::Good) continue;
        // The detail "because" holds none of these marks, so the warning has to come from
        // describe's own words. A "not" inside "cannot" counts as well.
        const bool warns = words.find("not") != std::string::npos || words.find("BAD") != std::string::npos ||
                           words.find("stopped") != std::string::npos ||
                           words.find("no signature") != std::string::npos;
        EXPECT_TRUE(warns) << words;
        EXPECT_NE(words, describe(result(Verdict::Good), Subject::List));
    }
}
