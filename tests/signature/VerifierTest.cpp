// Whole checks with Debian's gpgv against keys and signatures made by
// make-signed-files.sh with a test-only gpg.
#include "signature/Verifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "signature/SignatureWords.h"
#include "tests/signature/CraftedKeys.h"
#include "tests/signature/SignedFiles.h"

using namespace signature;
using namespace std::chrono_literals;
using signedfiles::file;
using signedfiles::fingerprint;
using signedfiles::flipped;
using signedfiles::readAll;
using signedfiles::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// Compared letter for letter with the user id in the result, so it must stay the same as the one
// the signer's key is made with.
const std::string kSigner = "Velko Test Signer <signer@test.invalid>";

// A keys folder in `dir` holding the made keys named, and options using it.
VerifyOptions withKeys(const ScratchFolder& dir, std::initializer_list<const char*> keys) {
    // The folder is made even when no key is named, so withKeys(dir, {}) means an empty folder and
    // not a missing one. A second call on the same `dir` adds keys and takes none away.
    fs::create_directories(dir / "keys");
    for (const char* key : keys) dir.copy(std::string("keys/") + key, std::string("keys/") + key);
    VerifyOptions options;
    options.keys.folder = (dir / "keys").string();
    return options;
}

// The list is handed over as bytes already read, the signature by its path. A test can therefore
// change a list in memory, but must write a changed signature to a file first.
SignatureResult detached(const std::string& list, const std::string& sig, const VerifyOptions& options) {
    return verifyDetached(readAll(list), sig, options);
}

// A check of the made list and its signature, and how long it took.
std::pair<SignatureResult, std::chrono::steady_clock::duration> timedCheck(const VerifyOptions& options) {
    // The steady clock does not jump when the system time is set. Reading the list is part of the
    // time measured.
    const auto start = std::chrono::steady_clock::now();
    SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    return {std::move(r), std::chrono::steady_clock::now() - start};
}

// The verdict alone is not enough: the fingerprint and the user id must be the signer's too, so a
// signature credited to another key fails here.
void expectGoodBySigner(const SignatureResult& r) {
    EXPECT_EQ(r.verdict, Verdict::Good) << r.detail;
    EXPECT_EQ(r.signer.fingerprint, fingerprint("signer"));
    EXPECT_EQ(r.signer.userId, kSigner);
}

}  // namespace

TEST(VerifyDetached, EveryFormOfAGoodSignature) {
    const struct {
        const char* list;
        const char* sig;
    } cases[] = {
        {"cases/SUMS", "cases/SUMS.sig"},      // binary
        {"cases/SUMS", "cases/SUMS.asc"},      // armored
        {"cases/SUMS", "cases/SUMS.two.sig"},  // and a second signer not added
        {"debian/SHA256SUMS", "debian/SHA256SUMS.sign"},
        {"ubuntu/SHA256SUMS", "ubuntu/SHA256SUMS.gpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        ScratchFolder dir;
        // Only the signer's key is added, so the second signature in SUMS.two.sig cannot be
        // checked. One good signature by a known key is enough, and the other leaves no note.
        const SignatureResult r = detached(file(c.list), file(c.sig), withKeys(dir, {"signer.asc"}));
        expectGoodBySigner(r);
        // The checksums are read from exactly the bytes verified.
        EXPECT_EQ(r.signedText, readAll(file(c.list)));
        // A path goes in and only its last part comes out: "debian/SHA256SUMS.sign" is reported as
        // "SHA256SUMS.sign".
        EXPECT_EQ(r.signatureName, fs::path(c.sig).filename().string());
        EXPECT_TRUE(r.notes.empty());
    }
}

TEST(VerifyDetached, KeyAddedArmoredBinaryOrAsANamedKeyring) {
    ScratchFolder dir;
    expectGoodBySigner(detached(file("cases/SUMS"), file("cases/SUMS.sig"), withKeys(dir, {"signer.gpg"})));
    VerifyOptions named;
    named.keys.folder = "";
    // The key that does not fit comes first, so the check has to go on to the second keyring. The
    // pair also mixes a binary and an armored file.
    named.keys.keyrings = {file("keys/other.gpg").string(), file("keys/signer.asc").string()};
    expectGoodBySigner(detached(file("cases/SUMS"), file("cases/SUMS.sig"), named));
}

TEST(VerifyDetached, OneByteChanged) {
    const std::string list = readAll(file("debian/SHA256SUMS"));
    const std::string binarySig = readAll(file("cases/SUMS.sig"));
    const std::string armoredSig = readAll(file("cases/SUMS.asc"));
    // Past the armor's header, inside its base64.
    const std::size_t inArmor = armoredSig.find("\n\n") + 10;
    // A case gives either `sigFile`, a made signature used as it is, or `sig`, changed bytes to be
    // written out. In the last case, find points at the first of two newlines, so + 10 passes both
    // and lands on the ninth character of the base64.
    const struct {
        const char* name;
        std::string list;
        std::string sigFile;
        std::string sig;
        Verdict verdict;
    } cases[] = {
        {"a digit of the list", flipped(list, 5), "debian/SHA256SUMS.sign", "", Verdict::Bad},
        {"a name in the list", flipped(list, -3), "debian/SHA256SUMS.sign", "", Verdict::Bad},
        {"the list with a line more", list + "0000  evil.iso\n", "debian/SHA256SUMS.sign", "", Verdict::Bad},
        {"the signature's last byte", readAll(file("cases/SUMS")), "", flipped(binarySig, -1), Verdict::Bad},
        {"the armored signature's base64", readAll(file("cases/SUMS")), "", flipped(armoredSig, long(inArmor)),
         Verdict::NotSignature},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        // An empty `sig` selects the made file; the cases that change the list need no signature
        // of their own.
        const std::string sig = c.sig.empty() ? file(c.sigFile).string() : dir.write("SUMS.sig", c.sig);
        const SignatureResult r = verifyDetached(c.list, sig, withKeys(dir, {"signer.asc"}));
        EXPECT_EQ(r.verdict, c.verdict) << r.detail;
        // No text is given back for a signature that failed, so a caller has nothing to read
        // checksums from.
        EXPECT_TRUE(r.signedText.empty());
        // The words start with BAD only for Verdict::Bad. The armored case ends as NotSignature,
        // which is described in other words.
        if (c.verdict == Verdict::Bad) {
            EXPECT_EQ(describe(r, Subject::List).rfind("BAD signature: ", 0), 0u);
        }
    }
}

TEST(VerifyDetached, SignatureOfAnotherList) {
    ScratchFolder dir;
    // The signature is whole and its key is known; only the data belongs to another file. That has
    // to be Bad, not a complaint about the key or the signature.
    const SignatureResult r =
        detached(file("ubuntu/SHA256SUMS"), file("debian/SHA256SUMS.sign"), withKeys(dir, {"signer.asc"}));
    EXPECT_EQ(r.verdict, Verdict::Bad);
}

TEST(VerifyDetached, KeysThatDoNotMakeItGood) {
    const struct {
        const char* name;
        const char* sig;
        // The array behind this list lives as long as `cases`, because each case is built in
        // place. A case copied out of this test would be left with a list that points at nothing.
        std::initializer_list<const char*> keys;
        Verdict verdict;
        std::string who;
    } cases[] = {
        {"signed by a key not added", "cases/SUMS.other.sig", {"signer.asc"}, Verdict::UnknownKey, "other"},
        {"only another key added", "cases/SUMS.sig", {"other.gpg"}, Verdict::UnknownKey, "signer"},
        {"no keys at all", "cases/SUMS.sig", {}, Verdict::UnknownKey, "signer"},
        {"expired key", "cases/SUMS.expired-key.sig", {"expired.gpg"}, Verdict::ExpiredKey, "expired"},
        {"expired signature", "cases/SUMS.expired-sig.sig", {"signer.asc"}, Verdict::ExpiredSignature, "signer"},
        {"revoked key", "cases/SUMS.revoked.sig", {"revoked.gpg"}, Verdict::RevokedKey, "revoked"},
        {"SHA-1 signature", "cases/SUMS.sha1.sig", {"signer.asc"}, Verdict::Unsupported, "signer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const SignatureResult r = detached(file("cases/SUMS"), file(c.sig), withKeys(dir, c.keys));
        EXPECT_EQ(r.verdict, c.verdict) << r.detail;
        // The signer is named in each case, even where the key was not added and the fingerprint
        // can only come from the signature itself.
        EXPECT_EQ(r.signer.fingerprint, fingerprint(c.who));
        EXPECT_TRUE(r.signedText.empty());
    }
}

TEST(VerifyDetached, UnknownKeyWordsSayWhereToAddIt) {
    ScratchFolder dir;
    // With an empty folder the key is unknown. The words must then carry the two things needed to
    // add it: the fingerprint in groups and the full path of the keys folder.
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.other.sig"), withKeys(dir, {}));
    const std::string words = describe(r, Subject::List);
    EXPECT_NE(words.find("a key you have not added (" + groupedFingerprint(fingerprint("other")) + ")"),
              std::string::npos)
        << words;
    EXPECT_NE(words.find((dir / "keys").string()), std::string::npos) << words;
}

TEST(VerifyDetached, GarbageAndTruncatedSignatures) {
    const std::string sig = readAll(file("cases/SUMS.sig"));
    const std::string asc = readAll(file("cases/SUMS.asc"));
    // Empty `words` leave the wording open: find("") gives 0, which is not npos, so those three
    // cases check only the verdict and the leading file name. The PNG case is built with its
    // length of 16, because its zero bytes would end a plain C string.
    const struct {
        std::string bytes;
        std::string words;
    } cases[] = {
        {"", "is not an OpenPGP signature"},
        {"hello, this is not a signature\n", "is not an OpenPGP signature"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not an OpenPGP signature"},
        {sig.substr(0, sig.size() / 2), ""},
        {sig.substr(0, 3), ""},
        {asc.substr(0, asc.size() / 2), ""},
        {readAll(file("keys/signer.gpg")), "is a key, not a signature"},
        {readAll(file("cases/SUMS.clear")), "is a clear-signed text, not a detached signature"},
        {readAll(file("cases/SUMS.signed")), "is a signed message, not a detached signature"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        const std::string path = dir.write("SUMS.sig", c.bytes);
        const SignatureResult r = detached(file("cases/SUMS"), path, withKeys(dir, {"signer.asc"}));
        // This loop has no SCOPED_TRACE, so the size is printed to tell which case failed; some of
        // the inputs are not printable.
        EXPECT_EQ(r.verdict, Verdict::NotSignature) << c.bytes.size() << " bytes: " << r.detail;
        EXPECT_EQ(r.detail.rfind("SUMS.sig ", 0), 0u) << r.detail;
        EXPECT_NE(r.detail.find(c.words), std::string::npos) << r.detail;
        EXPECT_EQ(describe(r, Subject::List).rfind("the signature cannot be checked: SUMS.sig ", 0), 0u);
    }
}

TEST(VerifyDetached, HugeSignatureIsRefusedBeforeRunning) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    // A verifier that leaves a mark if it is ever started.
    options.searchPath = dir.program("gpgv", "#!/bin/sh\ntouch '" + (dir / "ran").string() + "'\n");
    // One byte over the limit, and no signature either. TooLarge rather than NotSignature shows
    // that the size is judged before the contents.
    const std::string sig = dir.write("SUMS.sig", std::string(kMaxSignatureBytes + 1, 'x'));
    const SignatureResult r = detached(file("cases/SUMS"), sig, options);
    EXPECT_EQ(r.verdict, Verdict::TooLarge);
    EXPECT_NE(r.detail.find("SUMS.sig is 1.0 MB"), std::string::npos) << r.detail;
    // The fake verifier does nothing but leave this mark, so its absence means that no process was
    // started at all.
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(VerifyDetached, UnreadableSignature) {
    ScratchFolder dir;
    const VerifyOptions options = withKeys(dir, {"signer.asc"});
    const SignatureResult missing = detached(file("cases/SUMS"), (dir / "SUMS.sig").string(), options);
    EXPECT_EQ(missing.verdict, Verdict::Unreadable);
    EXPECT_EQ(missing.detail, "SUMS.sig cannot be read: No such file or directory");
    // A folder exists where the missing file did not, but has no bytes to read. It ends in the
    // same verdict, not in NotSignature.
    fs::create_directory(dir / "folder.sig");
    EXPECT_EQ(detached(file("cases/SUMS"), (dir / "folder.sig").string(), options).verdict, Verdict::Unreadable);
}

TEST(VerifyDetached, NoVerifierInstalled) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    fs::create_directories(dir / "empty-bin");
    // The colon at the end adds an empty entry, which in a PATH means the current directory. The
    // verdict must still be that gpgv is missing with that entry there.
    options.searchPath = (dir / "empty-bin").string() + ":";
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    EXPECT_EQ(r.verdict, Verdict::VerifierMissing);
    EXPECT_EQ(describe(r, Subject::List),
              "the signature cannot be checked: gpgv is not installed (Debian package gpgv)");
}

TEST(VerifyDetached, HangingVerifierTimesOutWithinSeconds) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    // exec puts sleep in the place of the shell, so the process that was started is the one that
    // hangs, and ending it leaves no child running.
    options.searchPath = dir.program("gpgv", "#!/bin/sh\nexec /bin/sleep 60\n");
    options.timeout = 1s;
    const auto [r, took] = timedCheck(options);
    // Five seconds leave room for a slow machine but are far below the 60 s of the sleep, so
    // passing means that the verifier was stopped and not waited for.
    EXPECT_LT(took, 5s);
    EXPECT_EQ(r.verdict, Verdict::VerifierTimedOut);
    EXPECT_EQ(r.detail, "gpgv did not finish within 1 s and was stopped");
}

TEST(VerifyDetached, OvertakenCheckStops) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    options.searchPath = dir.program("gpgv", "#!/bin/sh\nexec /bin/sleep 60\n");
    std::stop_source newer;
    options.stop = newer.get_token();
    // The request has to come from a second thread, since the check blocks this one. The 100 ms
    // let the check get under way first, so that the stop meets a verifier already sleeping.
    std::thread overtake([&] {
        std::this_thread::sleep_for(100ms);
        newer.request_stop();
    });
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    // Joined before the first expectation: a std::thread destroyed while still joinable ends the
    // whole program.
    overtake.join();
    EXPECT_EQ(r.verdict, Verdict::Stopped);
    // Overtaken before it began: the verifier is not even started.
    options.searchPath = dir.program("gpgv", "#!/bin/sh\ntouch '" + (dir / "ran").string() + "'\n");
    // A stop source cannot be reset, so the token in `options` is still stopped from the first
    // half. The fake gpgv was only exchanged for one that leaves a mark.
    EXPECT_EQ(detached(file("cases/SUMS"), file("cases/SUMS.sig"), options).verdict, Verdict::Stopped);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(VerifyDetached, UnreadableKeyringIsNeverGood) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    // The signer's key is in the folder and the signature matches, so this missing keyring is the
    // only thing that can keep the verdict from being good.
    options.keys.keyrings = {(dir / "missing.gpg").string()};
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    EXPECT_EQ(r.verdict, Verdict::KeyringUnreadable);
    EXPECT_EQ(describe(r, Subject::List), "the signature cannot be checked: the keyring " +
                                              (dir / "missing.gpg").string() +
                                              " cannot be read: No such file or directory");
}

TEST(VerifyDetached, NonKeyFileInTheFolderIsReportedAndSkipped) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc"});
    dir.write("keys/README", "Put keys here.\n");
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    expectGoodBySigner(r);
    // ASSERT, because the next line reads the first note. The count also shows that signer.asc
    // itself gave no note.
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], "README in the keys folder is not an OpenPGP public key; skipped");
}

// Names that a verifier run through a shell, or given names as arguments,
// would misread: none of them reaches gpgv.
TEST(VerifyDetached, NamesWithSpacesOrALeadingDash) {
    ScratchFolder dir;
    dir.copy("keys/signer.asc", "keys dir/-signer key.asc");
    VerifyOptions options;
    options.keys.folder = (dir / "keys dir").string();
    dir.copy("keys/signer.gpg", "--keyring=x");
    // The path is used only to read the bytes back: a detached check is given the text of the list
    // and never learns its name.
    const std::string list = dir.copy("cases/SUMS", "-- SUMS; rm -rf ~");
    dir.copy("cases/SUMS.sig", "-SUMS $(id).sig");
    dir.copy("files/file.iso", "- file .iso");
    dir.copy("files/file.iso.sig", "- file .iso.sig");
    const std::string cwd = fs::current_path().string();
    // The names must begin with a dash when they are passed, so they have to be relative; a full
    // path would begin with a slash and test nothing. The current directory is put back before the
    // expectations.
    fs::current_path(dir.path());
    options.keys.keyrings = {"--keyring=x"};
    const SignatureResult list1 = verifyDetached(readAll(list), "-SUMS $(id).sig", options);
    const SignatureResult file1 = verifyFileSignature("- file .iso", "- file .iso.sig", options);
    fs::current_path(cwd);
    expectGoodBySigner(list1);
    expectGoodBySigner(file1);
    // Nothing is escaped or cut from the name that is reported, so it can be matched with the file
    // as the person sees it.
    EXPECT_EQ(list1.signatureName, "-SUMS $(id).sig");
}

TEST(VerifyDetached, TheCallersGnupgSettingsChangeNothing) {
    ScratchFolder dir;
    // A home whose default keyring holds the other key, and a setting that
    // would print nothing useful: neither may reach gpgv.
    dir.copy("keys/other.gpg", "gnupg/trustedkeys.gpg");
    dir.write("gnupg/gpg.conf", "no-such-option\n");
    ::setenv("GNUPGHOME", (dir / "gnupg").string().c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The signature is by the other key and no key is added, so the only place that key could be
    // found is the caller's own GnuPG home. The variables stay set just for this one call.
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.other.sig"), withKeys(dir, {}));
    ::unsetenv("GNUPGHOME");
    ::unsetenv("LC_ALL");
    // If GNUPGHOME had got through, gpgv would have found the key in trustedkeys.gpg and the
    // verdict would be Good.
    EXPECT_EQ(r.verdict, Verdict::UnknownKey);
}

TEST(VerifyDetached, LeavesNothingBehind) {
    ScratchFolder dir;
    // The scratch folder already exists when TMPDIR is changed, so tmp/ holds nothing but what the
    // checks themselves create.
    fs::create_directories(dir / "tmp");
    const char* before = std::getenv("TMPDIR");
    // The pointer from getenv may no longer be valid once setenv has run, so the value is copied
    // now. Afterwards `before` only tells whether there was a value to put back.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", (dir / "tmp").string().c_str(), 1);
    const SignatureResult good = detached(file("cases/SUMS"), file("cases/SUMS.sig"), withKeys(dir, {"signer.asc"}));
    // No key is named here, but signer.asc is still in dir/keys from the check above, which is why
    // this verdict can be good.
    const SignatureResult clear = verifyClearSigned(readAll(file("cases/SUMS.clear")), "SUMS.clear", withKeys(dir, {}));
    if (before) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(good.verdict, Verdict::Good);
    EXPECT_EQ(clear.verdict, Verdict::Good);
    // Looked at after both a detached and a clear-signed check, so leftovers of either would show.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST(VerifyFileSignature, TheFileItself) {
    for (const char* name : {"files/file.iso", "files/file.tar.xz"}) {
        SCOPED_TRACE(name);
        ScratchFolder dir;
        const std::string f = file(name).string();
        // The signatures of the made files end differently: file.iso has file.iso.sig beside it,
        // and file.tar.xz has file.tar.xz.asc.
        const std::string sig = f + (fs::path(f).extension() == ".iso" ? ".sig" : ".asc");
        const SignatureResult r = verifyFileSignature(f, sig, withKeys(dir, {"signer.asc"}));
        expectGoodBySigner(r);
        // Even a good verdict gives no signed text here: the file itself was checked, and its
        // contents are not handed back.
        EXPECT_TRUE(r.signedText.empty());
    }
}

TEST(VerifyFileSignature, OneByteChangedOrAnotherFile) {
    ScratchFolder dir;
    const VerifyOptions options = withKeys(dir, {"signer.asc"});
    const std::string iso = readAll(file("files/file.iso"));
    // The byte changed is in the middle, so a check that looked only at the start or the end of
    // the file would miss it.
    const std::string changed = dir.write("file.iso", flipped(iso, long(iso.size() / 2)));
    EXPECT_EQ(verifyFileSignature(changed, file("files/file.iso.sig"), options).verdict, Verdict::Bad);
    // All the signed bytes are still there and in place, with one more after them. The verdict is
    // Bad only if the data is read to its very end.
    const std::string longer = dir.write("longer.iso", iso + "\n");
    EXPECT_EQ(verifyFileSignature(longer, file("files/file.iso.sig"), options).verdict, Verdict::Bad);
    EXPECT_EQ(verifyFileSignature(file("files/file.tar.xz"), file("files/file.iso.sig"), options).verdict,
              Verdict::Bad);
    const SignatureResult missing =
        verifyFileSignature((dir / "gone.iso").string(), file("files/file.iso.sig"), options);
    EXPECT_EQ(missing.verdict, Verdict::Unreadable);
    // Two files are passed in, and the words must name the one that is missing, not the signature.
    EXPECT_EQ(missing.detail, "gone.iso cannot be read: No such file or directory");
}

TEST(VerifyClearSigned, TheSignedTextIsWhatGpgvWroteOut) {
    ScratchFolder dir;
    const VerifyOptions options = withKeys(dir, {"signer.asc"});
    const SignatureResult fedora =
        verifyClearSigned(readAll(file("fedora/Fedora-Workstation-40-1.14-x86_64-CHECKSUM")), "CHECKSUM", options);
    expectGoodBySigner(fedora);
    // rfind with position 0 is a test for a prefix. It ends just before the checksum, whose digits
    // are not spelled out here.
    EXPECT_EQ(fedora.signedText.rfind("# Fedora-Workstation-Live-x86_64-40-1.14.iso: 98304 bytes\n"
                                      "SHA256 (Fedora-Workstation-Live-x86_64-40-1.14.iso) = ",
                                      0),
              0u)
        << fedora.signedText;
    // The marker lines of a clear-signed block contain "PGP", so finding none shows that they were
    // taken off and only the text is left.
    EXPECT_EQ(fedora.signedText.find("PGP"), std::string::npos);
    expectGoodBySigner(verifyClearSigned(readAll(file("cases/SUMS.clear")), "SUMS.clear", options));
}

// Lines outside the signed block are not signed: they never reach the
// checksums read.
TEST(VerifyClearSigned, TextAroundTheBlockIsLeftOut) {
    ScratchFolder dir;
    const VerifyOptions options = withKeys(dir, {"signer.asc"});
    const std::string clear = readAll(file("cases/SUMS.clear"));
    // One unsigned line stands on each side of the block. The signature is still good, but if
    // either line came through, its file would pass as listed by the signer.
    const SignatureResult r =
        verifyClearSigned("0000  evil.iso\n" + clear + "1111  evil2.iso\n", "SUMS.clear", options);
    expectGoodBySigner(r);
    EXPECT_EQ(r.signedText, "abc  file.iso\n");
    // A second signed block (by a key not added) is refused outright.
    const SignatureResult two =
        verifyClearSigned(clear + readAll(file("cases/SUMS.other.clear")), "SUMS.clear", options);
    // The first block is good by itself, as shown above, so it is the second one that turns the
    // whole text into NotSignature. No text is given back, not even that of the first block.
    EXPECT_EQ(two.verdict, Verdict::NotSignature);
    EXPECT_EQ(two.detail, "SUMS.clear holds more than one signed text");
    EXPECT_TRUE(two.signedText.empty());
}

TEST(VerifyClearSigned, ChangedUnknownOrNotSigned) {
    ScratchFolder dir;
    const VerifyOptions options = withKeys(dir, {"signer.asc"});
    const std::string clear = readAll(file("cases/SUMS.clear"));
    std::string changed = clear;
    // The new letters are as many as the old, so only a c becomes a d inside the signed text and
    // the framing of the block stays whole. That makes the verdict Bad and not NotSignature.
    changed.replace(changed.find("abc  file.iso"), 3, "abd");
    EXPECT_EQ(verifyClearSigned(changed, "SUMS.clear", options).verdict, Verdict::Bad);
    const SignatureResult other = verifyClearSigned(readAll(file("cases/SUMS.other.clear")), "SUMS.clear", options);
    EXPECT_EQ(other.verdict, Verdict::UnknownKey);
    EXPECT_EQ(other.signer.fingerprint, fingerprint("other"));
    const SignatureResult plain = verifyClearSigned("abc  file.iso\n", "the pasted text", options);
    // The second argument is used in the message as it stands, so it may be a file name or words
    // such as "the pasted text".
    EXPECT_EQ(plain.verdict, Verdict::NotSignature);
    EXPECT_EQ(plain.detail, "the pasted text is not a clear-signed text");
    // The last 40 bytes take in the whole END line, which with its newline is 28 characters, and a
    // little of what comes before. The block is left unfinished, and that is no signature rather
    // than a bad one.
    const SignatureResult cut = verifyClearSigned(clear.substr(0, clear.size() - 40), "SUMS.clear", options);
    EXPECT_EQ(cut.verdict, Verdict::NotSignature) << cut.detail;
    // One byte over the limit for signed text. It is not clear-signed either, so the size must be
    // what is judged first.
    EXPECT_EQ(verifyClearSigned(std::string(kMaxSignedTextBytes + 1, 'a'), "big", options).verdict, Verdict::TooLarge);
}

// Key files gpgv cannot read, before or after the signer's key (by name in
// the folder, by order when named): each is skipped with words naming it,
// and the verdict is the signer's key's alone, BAD for a list changed by one
// byte and good for the list itself.
TEST(VerifyDetached, KeyFilesGpgvCannotReadHideNoKey) {
    const std::string signer = readAll(file("keys/signer.gpg"));
    const struct {
        const char* kind;
        std::string bytes;
        std::string words;  // after the file's name
    } kinds[] = {
        {"v6", crafted::armored(crafted::v6Key() + crafted::userId()),
         "is a version 6 key, which gpgv cannot read (it reads version 4 keys); skipped"},
        {"v5", crafted::v5Key() + crafted::userId(),
         "is a version 5 key, which gpgv cannot read (it reads version 4 keys); skipped"},
        {"damaged", crafted::damagedKey(), "is a damaged key (its key material does not fit its key packet); skipped"},
        {"secret", readAll(file("keys/secret.asc")),
         "is a secret key; only public keys are used (export the public one with gpg --export); skipped"},
        {"random", crafted::noise(300, 1), "is not an OpenPGP public key; skipped"},
        {"truncated", signer.substr(0, signer.size() / 2),
         "is a key cut short (its last packet runs past the end of the file); skipped"},
        {"text", "Keys go in this folder, one file each.\n", "is not an OpenPGP public key; skipped"},
    };
    const std::string list = readAll(file("debian/SHA256SUMS"));
    const std::string sig = file("debian/SHA256SUMS.sign").string();
    // Seven kinds, each in the folder and named, each before and after the signer's key: 28
    // arrangements, with a changed and an unchanged list checked in each.
    for (const auto& k : kinds) {
        for (const bool named : {false, true}) {
            for (const bool before : {true, false}) {
                // In the folder the name decides the order: "a-v6.key" sorts before "signer.asc"
                // and "z-v6.key" after it. For named keyrings the vector decides, and the prefix
                // only labels the case.
                const std::string name = std::string(before ? "a-" : "z-") + k.kind + ".key";
                SCOPED_TRACE(name + (named ? " named" : " in the folder"));
                ScratchFolder dir;
                VerifyOptions options;
                std::string subject;
                if (named) {
                    const std::string path = dir.write(name, k.bytes);
                    const std::string key = dir.copy("keys/signer.asc", "signer.asc");
                    options.keys.folder = "";
                    options.keys.keyrings = before ? std::vector{path, key} : std::vector{key, path};
                    subject = "the keyring " + path;
                } else {
                    options = withKeys(dir, {"signer.asc"});
                    dir.write("keys/" + name, k.bytes);
                    subject = name + " in the keys folder";
                }
                // The whole vector is compared, so a second note, such as one on the signer's key,
                // would fail the test as well as a wrong one.
                const std::vector<std::string> notes{subject + " " + k.words};
                // The changed list is the more telling check. If the skipped file hid the signer's
                // key, the verdict would be UnknownKey, and a changed list would look like one
                // that merely could not be checked.
                const SignatureResult bad = verifyDetached(flipped(list, 5), sig, options);
                EXPECT_EQ(bad.verdict, Verdict::Bad) << bad.detail;
                EXPECT_EQ(bad.notes, notes);
                EXPECT_TRUE(bad.signedText.empty());
                const SignatureResult good = verifyDetached(list, sig, options);
                expectGoodBySigner(good);
                EXPECT_EQ(good.signedText, list);
                EXPECT_EQ(good.notes, notes);
            }
        }
    }
}

// A keyring gpgv stops in that no check of ours reads into (a keybox cut
// short hides every keyring after it) hides no key all the same: when one
// run leaves a signature unchecked, gpgv runs on each keyring alone.
TEST(VerifySeveralKeyrings, NoKeyringHidesAnother) {
    const std::string sums = readAll(file("cases/SUMS"));
    const std::string clear = readAll(file("cases/SUMS.clear"));
    std::string changedClear = clear;
    changedClear.replace(changedClear.find("abc  file.iso"), 3, "abd");
    const std::string iso = readAll(file("files/file.iso"));
    using Check = std::function<SignatureResult(const VerifyOptions&, const ScratchFolder&)>;
    // The checks share one signature so that a case can hold any of them. They capture the texts
    // above by reference, which is fine because those live until the test ends.
    const Check list = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyDetached(sums, file("cases/SUMS.sig"), o);
    };
    const Check changedList = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyDetached(flipped(sums, 1), file("cases/SUMS.sig"), o);
    };
    const Check twoSigners = [&](const VerifyOptions& o, const ScratchFolder&) {
        // SUMS.two.sig carries two signatures, and the result names one signer. In the cases below
        // that is "signer" for the whole list and "other" for the changed one.
        return verifyDetached(sums, file("cases/SUMS.two.sig"), o);
    };
    const Check changedTwoSigners = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyDetached(flipped(sums, 1), file("cases/SUMS.two.sig"), o);
    };
    const Check clearSigned = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyClearSigned(clear, "SUMS.clear", o);
    };
    const Check changedClearSigned = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyClearSigned(changedClear, "SUMS.clear", o);
    };
    const Check fileItself = [&](const VerifyOptions& o, const ScratchFolder&) {
        return verifyFileSignature(file("files/file.iso"), file("files/file.iso.sig"), o);
    };
    // The one check that uses the case's folder: a file is checked by its path, so the changed
    // copy has to be written out first.
    const Check changedFile = [&](const VerifyOptions& o, const ScratchFolder& dir) {
        return verifyFileSignature(dir.write("file.iso", flipped(iso, 1000)), file("files/file.iso.sig"), o);
    };
    // The made keys in `folder` are copied, while `keyrings` are named in the order given. Where
    // cut.kbx appears it stands before the keybox that follows, so it is in a position to hide it.
    // `who` is empty when no signer is named.
    const struct {
        const char* name;
        std::initializer_list<const char*> folder;    // made keys in the keys folder
        std::initializer_list<const char*> keyrings;  // named: made files, "cut.kbx" or "missing.gpg"
        Check check;
        Verdict verdict;
        std::string who;  // whose key the verdict names
        std::string signedText;
    } cases[] = {
        {"a list", {}, {"cut.kbx", "keys/signer.kbx"}, list, Verdict::Good, "signer", sums},
        {"a list changed", {}, {"cut.kbx", "keys/signer.kbx"}, changedList, Verdict::Bad, "signer", ""},
        {"two signers", {"other.gpg"}, {"cut.kbx", "keys/signer.kbx"}, twoSigners, Verdict::Good, "signer", sums},
        {"two signers, changed",
         {"other.gpg"},
         {"cut.kbx", "keys/signer.kbx"},
         changedTwoSigners,
         Verdict::Bad,
         "other",
         ""},
        {"a clear-signed text",
         {},
         {"cut.kbx", "keys/signer.kbx"},
         clearSigned,
         Verdict::Good,
         "signer",
         "abc  file.iso\n"},
        {"a clear-signed text changed",
         {},
         {"cut.kbx", "keys/signer.kbx"},
         changedClearSigned,
         Verdict::Bad,
         "signer",
         ""},
        {"a file", {}, {"cut.kbx", "keys/signer.kbx"}, fileItself, Verdict::Good, "signer", ""},
        {"a file changed", {}, {"cut.kbx", "keys/signer.kbx"}, changedFile, Verdict::Bad, "signer", ""},
        {"the signer's key added nowhere",
         {"other.gpg"},
         {"cut.kbx", "keys/other.kbx"},
         list,
         Verdict::UnknownKey,
         "signer",
         ""},
        // A keyring that cannot be read keeps a good signature from counting,
        // but not a BAD one from being said.
        {"a keyring missing, the list changed",
         {},
         {"missing.gpg", "cut.kbx", "keys/signer.kbx"},
         changedList,
         Verdict::Bad,
         "signer",
         ""},
        {"a keyring missing, the list whole",
         {},
         {"missing.gpg", "cut.kbx", "keys/signer.kbx"},
         list,
         Verdict::KeyringUnreadable,
         "",
         ""},
        {"a keyring missing beside the folder's key, the list changed",
         {"signer.asc"},
         {"missing.gpg"},
         changedList,
         Verdict::Bad,
         "signer",
         ""},
    };
    const std::string kbx = readAll(file("keys/other.kbx"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        VerifyOptions options = withKeys(dir, c.folder);
        // Each name becomes a std::string here, so that == below compares the text and not two
        // pointers.
        for (const std::string named : c.keyrings) {
            if (named == "cut.kbx") {
                // Without its last 20 bytes the file still begins like a keybox, so it is handed
                // on to gpgv, which then runs into the missing end.
                options.keys.keyrings.push_back(dir.write(named, kbx.substr(0, kbx.size() - 20)));
            } else if (named == "missing.gpg") {
                // Only the path is given; no such file is made, which is what the two
                // missing-keyring verdicts rest on.
                options.keys.keyrings.push_back((dir / named).string());
            } else {
                options.keys.keyrings.push_back(file(named).string());
            }
        }
        const SignatureResult r = c.check(options, dir);
        EXPECT_EQ(r.verdict, c.verdict) << r.detail;
        // BADSIG names the long key id only.
        const std::string fpr = c.who.empty() ? "" : fingerprint(c.who);
        // A fingerprint has 40 digits, and dropping 24 leaves the last 16:
        // 85CFCAF15E50DC3337A1B80456694BC92B5268A5 becomes 56694BC92B5268A5. With an empty `who`
        // substr(24) would throw, so a Bad case must name its signer.
        EXPECT_EQ(r.signer.fingerprint, c.verdict == Verdict::Bad ? fpr.substr(24) : fpr);
        EXPECT_EQ(r.signedText, c.signedText);
        // The whole message is compared, which shows that the missing keyring is blamed and not
        // the cut keybox named after it.
        if (c.verdict == Verdict::KeyringUnreadable) {
            EXPECT_EQ(r.detail,
                      "the keyring " + (dir / "missing.gpg").string() + " cannot be read: No such file or directory");
        }
    }
}

namespace {

// A stand-in for gpgv that writes down each run's arguments (one line per
// run), then reports the signature's key missing: a check then runs it on
// each keyring alone. With `pause`, every run after the first waits that long.
std::string recordingVerifier(const ScratchFolder& dir, const char* pause = nullptr) {
    const std::string log = (dir / "runs.log").string();
    std::string script = "#!/bin/sh\n";
    // In the first run the log does not exist yet, so the pause is skipped; from the second run on
    // it does. This line has to come before the echo that creates the log, or the first run would
    // wait too.
    if (pause) script += "[ -e '" + log + "' ] && /bin/sleep " + pause + "\n";
    // "$*" puts all arguments on one line with spaces between them. The status lines go to
    // descriptor 3, which must match the --status-fd given, and the key id in NO_PUBKEY is the
    // last 16 digits of the fingerprint in ERRSIG.
    script += "echo \"$*\" >>'" + log +
              "'\n"
              "printf '[GNUPG:] NEWSIG\\n[GNUPG:] ERRSIG 56694BC92B5268A5 22 8 00 1 9 "
              "85CFCAF15E50DC3337A1B80456694BC92B5268A5\\n[GNUPG:] NO_PUBKEY 56694BC92B5268A5\\n' >&3\n"
              "exit 2\n";
    // What comes back is the folder holding the script, ready to be used as `searchPath`.
    return dir.program("gpgv", script);
}

}  // namespace

// Every run keeps to the rules of one: options, then "--", then our own
// copies; of the person's files only a keybox is named, by its full path.
TEST(VerifySeveralKeyrings, EachRunNamesOnlyOurCopiesAndKeyboxes) {
    ScratchFolder dir;
    VerifyOptions options = withKeys(dir, {"signer.asc", "other.gpg"});
    options.keys.keyrings = {file("keys/other.kbx").string()};
    options.searchPath = recordingVerifier(dir);
    const SignatureResult r = detached(file("cases/SUMS"), file("cases/SUMS.sig"), options);
    EXPECT_EQ(r.verdict, Verdict::UnknownKey);
    std::istringstream log(readAll(dir / "runs.log"));
    std::vector<std::vector<std::string>> runs;
    // One line of the log is one run, and splitting it at white space gives the arguments back.
    // This works only while none of the paths used here has a space in it.
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        runs.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    // Once with every keyring, then without the data on each alone (none
    // has the key, so no run reads the data again).
    ASSERT_EQ(runs.size(), 4u);
    // The keyring of each run after the first. Those runs are one for the signer's key, one for
    // the other key and one for the keybox, which with the first makes four.
    std::vector<std::string> alone;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& args = runs[i];
        // The slices below take four words from the front and three from the back, so this has to
        // stop the test before they could overlap. The shortest run expected has nine: four
        // options, one --keyring pair, "--" and two names.
        ASSERT_GE(args.size(), 8u);
        EXPECT_EQ(std::vector(args.begin(), args.begin() + 4),
                  (std::vector<std::string>{"--status-fd", "3", "--weak-digest", "SHA1"}));
        EXPECT_EQ(std::vector(args.end() - 3, args.end()).front(), "--");
        // The signature goes in as a copy with a fixed name, and the data is "-", standard input.
        // The names the person's files have do not appear on the command line.
        EXPECT_TRUE(args[args.size() - 2].ends_with("/signature"));
        EXPECT_EQ(args.back(), "-");
        const std::vector<std::string> keyrings(args.begin() + 4, args.end() - 3);
        // Each --keyring is followed by its path. An odd count would make keyrings[k + 1] read
        // past the end, so the test stops here instead.
        ASSERT_EQ(keyrings.size() % 2, 0u);
        for (std::size_t k = 0; k < keyrings.size(); k += 2) {
            EXPECT_EQ(keyrings[k], "--keyring");
            const std::string& path = keyrings[k + 1];
            // Copied keys lie in a folder of the check's own, known by "/velko-signature-" in its
            // path. The keybox is the one file named where it lies.
            EXPECT_TRUE(path == file("keys/other.kbx").string() || path.find("/velko-signature-") != std::string::npos)
                << path;
            EXPECT_EQ(path.find((dir / "keys").string()), std::string::npos) << path;
        }
        // The first run has two pairs, the joined keyring and the keybox, which makes four words;
        // each later run has a single pair.
        EXPECT_EQ(keyrings.size(), i == 0 ? 4u : 2u);
        if (i > 0) alone.push_back(keyrings[1]);
    }
    EXPECT_EQ(alone.size(), 3u);
    // A set drops repeats, so three paths left out of three means that no keyring was tried twice
    // while another was passed over.
    EXPECT_EQ(std::set<std::string>(alone.begin(), alone.end()).size(), 3u);
}

// A stop request ends whichever run is going; the time allowed is for the
// whole check, not for each run.
TEST(VerifySeveralKeyrings, StopAndTimeoutCoverEveryRun) {
    {
        ScratchFolder dir;
        VerifyOptions options = withKeys(dir, {"signer.asc", "other.gpg"});
        // The first run ends at once, as the pause begins with the second. The stop request after
        // 300 ms is therefore meant to meet a run on a single keyring, which would otherwise sleep
        // for 60 s.
        options.searchPath = recordingVerifier(dir, "60");
        std::stop_source newer;
        options.stop = newer.get_token();
        std::thread overtake([&] {
            std::this_thread::sleep_for(300ms);
            newer.request_stop();
        });
        const auto [r, took] = timedCheck(options);
        overtake.join();
        // Far below the 60 s pause, so the run under way was ended and no further one was waited
        // for.
        EXPECT_LT(took, 3s);
        EXPECT_EQ(r.verdict, Verdict::Stopped);
    }
    {
        ScratchFolder dir;
        VerifyOptions options = withKeys(dir, {"signer.asc", "other.gpg"});
        // Each run alone would fit in the allowance; the three together do not.
        options.searchPath = recordingVerifier(dir, "0.6");
        // The first run has no pause and the next two take 0.6 s each, 1.2 s in all, so a shared
        // second runs out during the third run. Counted for each run alone it would never run out,
        // and the verdict would be UnknownKey.
        options.timeout = 1s;
        const auto [r, took] = timedCheck(options);
        // This limit lies above the 1.2 s of the unstopped runs, so the time alone does not show
        // that the allowance is shared; the verdict below does.
        EXPECT_LT(took, 1500ms);
        EXPECT_EQ(r.verdict, Verdict::VerifierTimedOut);
        EXPECT_EQ(r.detail, "gpgv did not finish within 1 s and was stopped");
    }
}
