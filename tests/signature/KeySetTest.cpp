/*
 * Checks that prepareKeys turns a keys folder and a list of named keyrings into what gpgv can be
 * given. Each test points a KeySources at files it has put down and passes a keyring path in a
 * separate scratch folder. It then compares the PreparedKeys returned and, where keys are
 * expected, the keyring written at that path. Three results are kept apart: keys that are used,
 * notes on files that are skipped, and `unusable`, the words for a named keyring that could not be
 * read. A first table checks where the keys folder is looked for.
 */
#include "signature/KeySet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/signature/CraftedKeys.h"
#include "tests/signature/SignedFiles.h"

using namespace signature;
using signedfiles::readAll;
using signedfiles::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// True when a single note holds both `name` and `words`; the name in one note and the words in
// another do not count. A test can so check a note without depending on the order of the notes or
// their full wording.
bool mentions(const std::vector<std::string>& notes, const std::string& name, const std::string& words) {
    for (const auto& n : notes)
        if (n.find(name) != std::string::npos && n.find(words) != std::string::npos) return true;
    return false;
}

}  // namespace

// An XDG folder that is unset, empty or relative falls back to the home folder, and a home that is
// unset or relative gives the empty string. So "relative/data" with "/home/a" ends under /home/a,
// and two unusable values end in no folder at all, which the tests below also write as "".
TEST(KeyFolder, XdgDataHomeThenHome) {
    const struct {
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/data", "/home/a", "/data/velko-crc32/keys"},
        {nullptr, "/home/a", "/home/a/.local/share/velko-crc32/keys"},
        {"", "/home/a", "/home/a/.local/share/velko-crc32/keys"},
        {"relative/data", "/home/a", "/home/a/.local/share/velko-crc32/keys"},  // must be absolute
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(keyFolderFor(c.xdg, c.home), c.folder);
}

TEST(PrepareKeys, KeysOfTheFolderAndWordsForTheRest) {
    // The output goes to a folder of its own, so nothing prepareKeys writes can be mistaken for
    // one of the key files it reads.
    ScratchFolder dir;
    const ScratchFolder work;
    dir.copy("keys/signer.asc", "keys/signer.asc");
    dir.copy("keys/other.gpg", "keys/other.gpg");
    dir.copy("keys/secret.asc", "keys/mine-secret.asc");
    dir.copy("cases/SUMS.sig", "keys/SUMS.sig");
    dir.write("keys/notes.txt", "the Debian key is the one from the web page\n");
    dir.write("keys/.directory", "[Dolphin]\n");
    dir.write("keys/old/ignored.txt", "a subfolder is not looked into\n");

    KeySources sources;
    sources.folder = (dir / "keys").string();
    const std::string keyring = (work / "keys.gpg").string();
    const PreparedKeys keys = prepareKeys(sources, keyring);

    EXPECT_EQ(keys.unusable, "");
    EXPECT_EQ(keys.keyFiles, 2);
    EXPECT_EQ(keys.keyrings, std::vector<std::string>{keyring});
    EXPECT_EQ(keys.folder, sources.folder);
    // Armored and binary keys alike, in name order, as gpg exported them.
    EXPECT_EQ(readAll(keyring),
              readAll(signedfiles::file("keys/other.gpg")) + readAll(signedfiles::file("keys/signer.gpg")));
    // Seven files were put down: two are used and three get a note. The other two, the dot file
    // .directory and the file inside old/, are passed over without words, so a fourth note means
    // that one of them was looked at.
    ASSERT_EQ(keys.notes.size(), 3u) << ::testing::PrintToString(keys.notes);
    EXPECT_TRUE(mentions(keys.notes, "notes.txt", "is not an OpenPGP public key; skipped"));
    EXPECT_TRUE(mentions(keys.notes, "mine-secret.asc", "secret key"));
    EXPECT_TRUE(mentions(keys.notes, "SUMS.sig", "not a public key"));
}

TEST(PrepareKeys, DamagedArmoredKeyIsNoted) {
    ScratchFolder dir;
    const ScratchFolder work;
    std::string armored = readAll(signedfiles::file("keys/signer.asc"));
    // The first half of the armored text still has its BEGIN line, so the note can say what is
    // wrong with the key instead of calling it no key at all.
    armored.resize(armored.size() / 2);
    dir.write("keys/cut.asc", armored);
    KeySources sources;
    sources.folder = (dir / "keys").string();
    const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
    EXPECT_EQ(keys.keyFiles, 0);
    EXPECT_TRUE(mentions(keys.notes, "cut.asc", "no END line")) << ::testing::PrintToString(keys.notes);
}

TEST(PrepareKeys, NoFolderYetIsNoKeysAndNoWords) {
    const ScratchFolder work;
    KeySources sources;
    // The path is never created. A missing keys folder counts as one without keys, unlike a
    // missing named keyring, which sets `unusable` in the next test.
    sources.folder = (work / "not-made-yet").string();
    const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
    EXPECT_EQ(keys.keyFiles, 0);
    EXPECT_TRUE(keys.notes.empty());
    EXPECT_EQ(keys.unusable, "");
}

TEST(PrepareKeys, NamedKeyringsMustBeUsable) {
    ScratchFolder dir;
    const std::string garbage = dir.write("garbage.gpg", "not a keyring at all");
    const struct {
        std::string keyring;
        std::string words;
        bool read;  // read, and found to hold no key: skipped with a note like a folder's file
    } cases[] = {
        {(dir / "missing.gpg").string(), "cannot be read: No such file or directory", false},
        {dir.path().string(), "is not a regular file", false},
        {garbage, "is not an OpenPGP public key; skipped", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyring);
        const ScratchFolder work;
        KeySources sources;
        // The empty name turns the keys folder off, so the signer's keyring named below is the one
        // source of usable keys.
        sources.folder = "";
        sources.keyrings = {signedfiles::file("keys/signer.gpg").string(), c.keyring};
        const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
        // A keyring that was read but holds no key is reported in the notes; one that could not be
        // read goes into `unusable`. Empty notes give empty words, so the searches below fail with
        // a message instead of front() being called on an empty vector.
        const std::string words = c.read ? (keys.notes.empty() ? "" : keys.notes.front()) : keys.unusable;
        EXPECT_NE(words.find(c.keyring), std::string::npos) << words;
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
        // Either way the other keys are made ready: a BAD signature is BAD.
        EXPECT_EQ(keys.keyFiles, 1);
        EXPECT_EQ(readAll(work / "keys.gpg"), readAll(signedfiles::file("keys/signer.gpg")));
        if (c.read) {
            EXPECT_EQ(keys.unusable, "");
            EXPECT_EQ(keys.notes, std::vector<std::string>{"the keyring " + c.keyring + " " + c.words});
        }
    }
}

// Each kind of key file gpgv cannot read, in the folder or named, is skipped
// with words naming it; the readable keys go into the private keyring and,
// one by one, into keyrings of their own.
TEST(PrepareKeys, KeysGpgvCannotReadAreSkippedWithWords) {
    const std::string signer = readAll(signedfiles::file("keys/signer.gpg"));
    const std::string other = readAll(signedfiles::file("keys/other.gpg"));
    const struct {
        const char* name;
        std::string bytes;
        std::string words;              // after the file's name
        std::vector<std::string> kept;  // the keys of it used
    } cases[] = {
        {"v6.asc",
         crafted::armored(crafted::v6Key() + crafted::userId()),
         "is a version 6 key, which gpgv cannot read (it reads version 4 keys); skipped",
         {}},
        {"v5.gpg",
         crafted::v5Key() + crafted::userId(),
         "is a version 5 key, which gpgv cannot read (it reads version 4 keys); skipped",
         {}},
        {"damaged.gpg",
         crafted::damagedKey(),
         "is a damaged key (its key material does not fit its key packet); skipped",
         {}},
        {"cut.gpg",
         other.substr(0, other.size() - 7),
         "is a key cut short (its last packet runs past the end of the file); skipped",
         {}},
        {"three.gpg",
         other + crafted::v6Key() + crafted::userId() + signer,
         "holds 3 keys, of which key 2 is a version 6 key, which gpgv cannot read (it reads version 4 keys); that "
         "key is skipped, the others are used",
         {other, signer}},
        {"four.asc",
         crafted::armored(crafted::v5Key() + other + crafted::damagedKey() + signer),
         "holds 4 keys, of which 2 cannot be used (key 1 is a version 5 key, which gpgv cannot read (it reads "
         "version 4 keys)); those are skipped, the others are used",
         {other, signer}},
        {"none.gpg",
         crafted::v5Key() + crafted::damagedKey(),
         "holds 2 keys, none that gpgv can read (key 1 is a version 5 key, which gpgv cannot read (it reads version "
         "4 keys)); skipped",
         {}},
    };
    // Each case runs twice, as a file in the keys folder and as a named keyring. The signer's own
    // key is in the folder both times, so there is one usable key even when the case gives none.
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? " named" : " in the folder"));
            ScratchFolder dir;
            const ScratchFolder work;
            dir.copy("keys/signer.asc", "keys/signer.asc");
            const std::string path = dir.write(named ? c.name : std::string("keys/") + c.name, c.bytes);
            KeySources sources;
            sources.folder = (dir / "keys").string();
            if (named) sources.keyrings = {path};
            const std::string keyring = (work / "keys.gpg").string();
            const PreparedKeys keys = prepareKeys(sources, keyring);
            EXPECT_EQ(keys.unusable, "");
            // A note names a keyring by its full path, but a file of the folder by its bare name.
            const std::string subject = named ? "the keyring " + path : std::string(c.name) + " in the keys folder";
            EXPECT_EQ(keys.notes, std::vector<std::string>{subject + " " + c.words});
            // Files are counted, not keys: signer.asc is one, and the case's file adds one if it
            // gave any key. With three.gpg, which gives two keys, the count is 2 and not 3.
            EXPECT_EQ(keys.keyFiles, c.kept.empty() ? 1 : 2);
            // The folder is read in name order ("four.asc" before "signer.asc"), named keyrings after it.
            const bool first = !named && std::string(c.name) < "signer.asc";
            // The order of all the keys used. For four.asc in the folder it is other, signer, and
            // then the signer of signer.asc; for three.gpg it is signer, other, signer. The same
            // key found in two files is kept twice.
            std::vector<std::string> used = first ? c.kept : std::vector{signer};
            for (const std::string& key : first ? std::vector{signer} : c.kept) used.push_back(key);
            std::string joined;
            std::vector<std::string> separate;
            for (const std::string& key : used) {
                joined += key;
                // The keyrings of one key are numbered from 1 in the order of the joined keyring:
                // keys.gpg.1, keys.gpg.2. The size is read before the new path is added, hence the
                // + 1.
                separate.push_back(keyring + "." + std::to_string(separate.size() + 1));
                EXPECT_EQ(readAll(separate.back()), key);
            }
            EXPECT_EQ(readAll(keyring), joined);
            EXPECT_EQ(keys.keyrings, std::vector<std::string>{keyring});
            EXPECT_EQ(keys.separate, separate);
        }
    }
}

// A keyring named that cannot be read keeps the verdict from being good,
// but the keys around it are made ready all the same.
TEST(PrepareKeys, UnreadableNamedKeyringStillReadiesTheOthers) {
    ScratchFolder dir;
    const ScratchFolder work;
    KeySources sources;
    sources.folder = "";
    // The usable keyring stands between two that are not, so it has to be taken up after one
    // failure and kept through the next.
    sources.keyrings = {(dir / "gone.gpg").string(), signedfiles::file("keys/signer.asc").string(),
                        dir.path().string()};
    const std::string keyring = (work / "keys.gpg").string();
    const PreparedKeys keys = prepareKeys(sources, keyring);
    // Only the first failure goes into `unusable`; the folder given last becomes a note. When such
    // a folder is the only failure, as in NamedKeyringsMustBeUsable, it is the one in `unusable`.
    EXPECT_EQ(keys.unusable,
              "the keyring " + (dir / "gone.gpg").string() + " cannot be read: No such file or directory");
    EXPECT_EQ(keys.notes,
              std::vector<std::string>{"the keyring " + dir.path().string() + " is not a regular file; skipped"});
    EXPECT_EQ(keys.keyFiles, 1);
    EXPECT_EQ(readAll(keyring), readAll(signedfiles::file("keys/signer.gpg")));
}

TEST(PrepareKeys, KeyboxIsNamedAsItIs) {
    ScratchFolder dir;
    // Just the start of a keybox: zero bytes with a few set, and "KBXf" at offsets 8 to 11. It is
    // handed on by its path, where the other kinds of key file are copied.
    std::string keybox(64, '\0');
    keybox[3] = 32;
    keybox[4] = 1;
    keybox[5] = 1;
    keybox.replace(8, 4, "KBXf");
    dir.write("pubring.kbx", keybox);
    const ScratchFolder work;
    const std::string cwd = fs::current_path().string();
    // The relative name needs `dir` as the current directory. The old one is put back before the
    // first check, because a failing ASSERT leaves the test at once and later tests would then run
    // in a folder that has been removed.
    fs::current_path(dir.path());
    KeySources sources;
    sources.folder = "";
    sources.keyrings = {"pubring.kbx"};  // relative: made absolute for gpgv
    const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
    fs::current_path(cwd);
    EXPECT_EQ(keys.unusable, "");
    // ASSERT, since the next line reads the second entry. The keybox comes second in `keyrings`
    // but stands alone in `separate`, as no single key was copied out of any file here.
    ASSERT_EQ(keys.keyrings.size(), 2u);
    EXPECT_EQ(keys.keyrings[1], (dir / "pubring.kbx").string());
    EXPECT_EQ(keys.separate, std::vector<std::string>{(dir / "pubring.kbx").string()});
}
