/*
 * Checks how keyFolderFor picks the key folder and how prepareKeys turns that folder and any named
 * keyrings into the list of keyrings for gpgv. Keys in the folder are joined into one keyring file
 * at the path given, and a file there that cannot serve is just noted. A keyring named outright is
 * held to a stricter rule: if it cannot be used, unusable says why. Tests that lay out input files
 * write the keyring to a second ScratchFolder, so the output does not land among the input.
 */
#include "signature/KeySet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/signature/SignedFiles.h"

using namespace signature;
using signedfiles::readAll;
using signedfiles::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// Both texts must stand in the same note; the right words about another file do not count.
bool mentions(const std::vector<std::string>& notes, const std::string& name, const std::string& words) {
    for (const auto& n : notes)
        if (n.find(name) != std::string::npos && n.find(words) != std::string::npos) return true;
    return false;
}

}  // namespace

// A null pointer stands for a variable that is not set. An empty or relative XDG value falls back
// to the home folder, and when that is not absolute either, the result is an empty string.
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
    ScratchFolder dir;
    const ScratchFolder work;
    // The signer's key goes in armored but is compared below with its binary export, so the armor
    // has to come off without changing a byte.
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

    // Files in the folder that are not keys must not stop the check; they show up in notes and
    // leave unusable empty.
    EXPECT_EQ(keys.unusable, "");
    EXPECT_EQ(keys.keyFiles, 2);
    // Both keys end up in a single file, so gpgv gets one keyring however many key files the
    // folder holds.
    EXPECT_EQ(keys.keyrings, std::vector<std::string>{keyring});
    EXPECT_EQ(keys.folder, sources.folder);
    // Armored and binary keys alike, in name order, as gpg exported them.
    EXPECT_EQ(readAll(keyring),
              readAll(signedfiles::file("keys/other.gpg")) + readAll(signedfiles::file("keys/signer.gpg")));
    // Two of the seven files are keys and three get a note. The hidden .directory and the file
    // inside old are passed over silently, which the exact count confirms.
    ASSERT_EQ(keys.notes.size(), 3u) << ::testing::PrintToString(keys.notes);
    EXPECT_TRUE(mentions(keys.notes, "notes.txt", "is not an OpenPGP public key; skipped"));
    EXPECT_TRUE(mentions(keys.notes, "mine-secret.asc", "secret key"));
    EXPECT_TRUE(mentions(keys.notes, "SUMS.sig", "not a public key"));
}

TEST(PrepareKeys, DamagedArmoredKeyIsNoted) {
    ScratchFolder dir;
    const ScratchFolder work;
    std::string armored = readAll(signedfiles::file("keys/signer.asc"));
    // Half the text keeps the opening line but loses the closing one, so the file starts like a
    // key and must still not be counted as one.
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
    // Just a path: nothing creates it. A folder that does not exist is an ordinary state, so it
    // gives neither a note nor an error.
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
    } cases[] = {
        {(dir / "missing.gpg").string(), "cannot be read: No such file or directory"},
        {dir.path().string(), "is not a regular file"},
        {garbage, "is not an OpenPGP public key"},
    };
    for (const auto& c : cases) {
        const ScratchFolder work;
        KeySources sources;
        sources.folder = "";
        // The first keyring is usable, so the test also shows that one bad entry is enough to set
        // unusable, with both its path and the reason in the text.
        sources.keyrings = {signedfiles::file("keys/signer.gpg").string(), c.keyring};
        const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
        EXPECT_NE(keys.unusable.find(c.keyring), std::string::npos) << keys.unusable;
        EXPECT_NE(keys.unusable.find(c.words), std::string::npos) << keys.unusable;
    }
}

TEST(PrepareKeys, KeyboxIsNamedAsItIs) {
    ScratchFolder dir;
    // Just enough to be recognised: 64 bytes with the KBXf mark at offset 8 and no key inside.
    std::string keybox(64, '\0');
    keybox[3] = 32;
    keybox[4] = 1;
    keybox[5] = 1;
    keybox.replace(8, 4, "KBXf");
    dir.write("pubring.kbx", keybox);
    const ScratchFolder work;
    const std::string cwd = fs::current_path().string();
    // The relative name below is resolved against the current folder, which belongs to the whole
    // process, so it is put back right after the call.
    fs::current_path(dir.path());
    KeySources sources;
    sources.folder = "";
    sources.keyrings = {"pubring.kbx"};  // relative: made absolute for gpgv
    const PreparedKeys keys = prepareKeys(sources, (work / "keys.gpg").string());
    fs::current_path(cwd);
    EXPECT_EQ(keys.unusable, "");
    // The keybox is listed as a second keyring under its own path instead of being copied into
    // keys.gpg.
    ASSERT_EQ(keys.keyrings.size(), 2u);
    EXPECT_EQ(keys.keyrings[1], (dir / "pubring.kbx").string());
}
