/*
 * Exercises the parsing side of OpenPGP data: the CRC-24, taking off ASCII armor, walking packet
 * tags, and sorting bytes into kinds. Most inputs are made files, so the armored and the binary
 * export of one key can be held against each other. Each function reports bad input in its own
 * way: dearmor gives an error text and no blocks, packetTags an empty optional, and
 * classifyOpenPgp the kind Other.
 */
#include "signature/OpenPgpData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/signature/SignedFiles.h"

using namespace signature;
using signedfiles::file;
using signedfiles::readAll;

namespace {

// Replaces the first occurrence of `from` after the armor's blank line.
std::string changedInBody(std::string armored, const std::string& from, const std::string& to) {
    // The search starts past the blank line, so the BEGIN line and any armor headers stay as they
    // were. `from` must occur in the body: otherwise `at` is npos and replace throws
    // std::out_of_range.
    const std::size_t body = armored.find("\n\n");
    const std::size_t at = armored.find(from, body + 2);
    armored.replace(at, from.size(), to);
    return armored;
}

}  // namespace

TEST(Crc24, KnownAnswers) {
    // With no input byte to mix in, the result is the register's starting value.
    EXPECT_EQ(crc24(""), 0xB704CEu);
    // The catalogue's check value of CRC-24/OPENPGP.
    EXPECT_EQ(crc24("123456789"), 0x21CF02u);
}

// gpg's own armored and binary exports of one key: taking the armor off
// gives gpg's binary bytes exactly.
TEST(Dearmor, ArmoredKeyGivesGpgsBinaryExport) {
    const Dearmored key = dearmor(readAll(file("keys/signer.asc")));
    // These two assertions end the test before blocks[0] could be read from an empty vector.
    ASSERT_EQ(key.error, "");
    ASSERT_EQ(key.blocks.size(), 1u);
    EXPECT_EQ(key.blocks[0].label, "PUBLIC KEY BLOCK");
    EXPECT_EQ(key.blocks[0].bytes, readAll(file("keys/signer.gpg")));
}

TEST(Dearmor, SignaturesDetachedAndClearSigned) {
    for (const char* name : {"cases/SUMS.asc", "cases/SUMS.clear", "debian/SHA256SUMS.sign"}) {
        SCOPED_TRACE(name);
        const Dearmored sig = dearmor(readAll(file(name)));
        ASSERT_EQ(sig.error, "");
        // A clear-signed file also has a SIGNED MESSAGE header, but that text is not armor: only
        // the signature after it counts as a block.
        ASSERT_EQ(sig.blocks.size(), 1u);
        EXPECT_EQ(sig.blocks[0].label, "SIGNATURE");
        // Tag 2 is OpenPGP's signature packet. An empty optional, meaning the bytes do not frame,
        // compares unequal to the vector and fails here too.
        EXPECT_EQ(packetTags(sig.blocks[0].bytes), std::vector<int>{2});
    }
}

TEST(Dearmor, ToleratesWhatPublishersAdd) {
    const std::string armored = readAll(file("keys/signer.asc"));
    const std::string binary = readAll(file("keys/signer.gpg"));
    std::string crlf;
    for (const char c : armored) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string withHeader = armored;
    // Armor headers belong between the BEGIN line and the blank line, so they go in right after
    // the first newline.
    withHeader.insert(withHeader.find('\n') + 1, "Comment: Velko test key\nVersion: 1\n");
    const std::vector<std::string> shapes = {
        "<html><body><pre>\n" + armored + "</pre></body></html>\n",  // a saved web page
        crlf, withHeader,
        armored + "\n" + readAll(file("keys/other.asc")),  // two keys in one file
    };
    for (const std::string& shape : shapes) {
        const Dearmored key = dearmor(shape);
        ASSERT_EQ(key.error, "") << shape;
        // The last shape holds two keys, hence at least one block; the signer's key must still
        // come first.
        ASSERT_GE(key.blocks.size(), 1u);
        EXPECT_EQ(key.blocks[0].bytes, binary);
    }
}

TEST(Dearmor, DamagedArmorIsRefusedWithWords) {
    const std::string armored = readAll(file("keys/signer.asc"));
    // Cutting at this offset keeps the whole body and drops only the END line.
    const std::size_t end = armored.find("-----END");
    // B is a base64 character, so that body still decodes and only the checksum can catch the
    // change; * is outside the alphabet and stops the decoding itself.
    struct Case {
        std::string text;
        std::string words;
    } cases[] = {
        {changedInBody(armored, "A", "B"), "checksum does not match"},
        {changedInBody(armored, "A", "*"), "not base64"},
        {armored.substr(0, end), "no END line"},
        {armored.substr(0, armored.size() / 2), "no END line"},
        {armored.substr(0, end) + "-----END PGP SIGNATURE-----\n", "different END line"},
        {"just a note\n", "no armored block"},
        {"", "no armored block"},
    };
    for (const Case& c : cases) {
        const Dearmored result = dearmor(c.text);
        // Damaged armor yields no partial block that a caller could use by mistake.
        EXPECT_TRUE(result.blocks.empty());
        EXPECT_NE(result.error.find(c.words), std::string::npos) << result.error;
    }
}

TEST(Classify, EveryKindOfFile) {
    const std::string key = readAll(file("keys/signer.gpg"));
    // A bare 32-byte header, with the letters KBXf at offset 8, is enough to be taken for a
    // keybox.
    std::string keybox(32, '\0');
    keybox[4] = 1;
    keybox[5] = 1;
    keybox.replace(8, 4, "KBXf");
    const struct {
        std::string bytes;
        OpenPgpKind kind;
    } cases[] = {
        {key, OpenPgpKind::PublicKey},
        {key + readAll(file("keys/other.gpg")), OpenPgpKind::PublicKey},
        {readAll(file("keys/signer.asc")), OpenPgpKind::PublicKey},
        {readAll(file("keys/secret.asc")), OpenPgpKind::SecretKey},
        {readAll(file("cases/SUMS.sig")), OpenPgpKind::Signature},
        {readAll(file("cases/SUMS.asc")), OpenPgpKind::Signature},
        {readAll(file("cases/SUMS.clear")), OpenPgpKind::ClearSigned},
        {readAll(file("cases/SUMS.signed")), OpenPgpKind::Message},
        {keybox, OpenPgpKind::Keybox},
        {key.substr(0, key.size() - 10), OpenPgpKind::Other},  // cut short
        {"\x89PNG\r\n\x1a\n", OpenPgpKind::Other},
        {"notes about my keys\n", OpenPgpKind::Other},
        {"", OpenPgpKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyOpenPgp(c.bytes), c.kind) << c.bytes.substr(0, 40);
}

TEST(PacketTags, FramesAKeyAndRefusesAnyCut) {
    const std::string key = readAll(file("keys/signer.gpg"));
    const auto tags = packetTags(key);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->front(), 6);                                        // the public key
    EXPECT_NE(std::find(tags->begin(), tags->end(), 13), tags->end());  // its user id
    EXPECT_NE(std::find(tags->begin(), tags->end(), 2), tags->end());   // its self-signature
    // Samples the prefixes of 1, 8, 15 and so on bytes, all shorter than the key.
    for (std::size_t cut = 1; cut < key.size(); cut += 7) EXPECT_FALSE(packetTags(key.substr(0, cut))) << cut;
    // The byte x is 0x78, with its top bit clear, while a packet header must have that bit set; so
    // trailing text breaks the framing.
    EXPECT_FALSE(packetTags(key + "x"));
}
