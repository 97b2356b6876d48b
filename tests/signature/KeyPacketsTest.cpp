// Which keys gpgv can read, by the packets alone, and a check of each answer
// against the real gpgv: packets that keep it from finding the signer's key
// in the same keyring file must be refused, and what we keep never does.
#include "signature/KeyPackets.h"

#include <gtest/gtest.h>

#include <string>

#include "signature/BoundedRun.h"
#include "signature/GpgvStatus.h"
#include "tests/signature/CraftedKeys.h"
#include "tests/signature/SignedFiles.h"

using namespace signature;
using signedfiles::file;
using signedfiles::flipped;
using signedfiles::readAll;
using signedfiles::ScratchFolder;

namespace {

// Whether gpgv finds the signer's key in one keyring file that holds it and
// `keys`, before or after it: a list changed by one byte is then BAD.
bool gpgvFindsTheSignerWith(const std::string& keys, bool keysFirst) {
    const ScratchFolder dir;
    const std::string signer = readAll(file("keys/signer.gpg"));
    const std::string keyring = dir.write("keyring.gpg", keysFirst ? keys + signer : signer + keys);
    const std::string list = dir.write("list", flipped(readAll(file("debian/SHA256SUMS")), 5));
    std::filesystem::create_directories(dir / "home");
    RunRequest request;
    request.program = findProgram("gpgv", "/usr/bin:/bin").value_or("/usr/bin/gpgv");
    request.arguments = {"--status-fd", "3", "--keyring", keyring, "--", file("debian/SHA256SUMS.sign").string(), list};
    request.environment = {"GNUPGHOME=" + (dir / "home").string(), "LC_ALL=C"};
    const RunResult run = runBounded(request);
    EXPECT_EQ(run.end, RunResult::End::Exited);
    const StatusReport report = parseGpgvStatus(run.status);
    return report.signatures.size() == 1 && report.signatures[0].outcome == StatusSignature::Outcome::Bad;
}

}  // namespace

TEST(GpgvReadableKeys, EachKindAsGpgvReadsIt) {
    using namespace crafted;
    const std::string other = readAll(file("keys/other.gpg"));
    const std::string cut = other.substr(0, other.size() / 2);
    // A user id with a partial length, which only data packets may have.
    const std::string partialUid =
        std::string("\xCD\xE1", 2) + std::string(2, 'x') + std::string(1, '\x05') + "crafted";
    const std::string unknownAlgorithm = packet(6, std::string("\x04", 1) + octets4(kCreated) + "\x63" + noise(20, 9));
    const std::string v5Signature = packet(2, std::string("\x05\x13\x16\x08", 4) + std::string(30, '\0'));
    const struct {
        const char* name;
        std::string bytes;
        int readable;
        int total;
        std::string problem;  // the start of the words; empty when all are readable
        // gpgv finds no key after these in the same keyring file (nor in any
        // keyring after it); and none before them either.
        bool hidesLater;
        bool hidesEarlier;
    } cases[] = {
        {"a key gpg made", other, 1, 1, "", false, false},
        {"a v4 key made by hand", v4EdDsaKey() + userId(), 1, 1, "", false, false},
        {"an algorithm gpgv does not know (kept whole)", unknownAlgorithm + userId(), 1, 1, "", false, false},
        {"a packet type gpgv does not know, and a trust packet", other + packet(40, "x") + packet(12, "\0\0"), 1, 1, "",
         false, false},
        {"v6", v6Key() + userId(), 0, 1, "a version 6 key, which gpgv cannot read (it reads version 4 keys)", true,
         true},
        {"v5", v5Key() + userId(), 0, 1, "a version 5 key, which gpgv cannot read (it reads version 4 keys)", true,
         true},
        {"version 7", packet(6, std::string(1, 7).append(noise(40, 7))), 0, 1,
         "a key of unknown version 7, which gpgv cannot read", true, true},
        {"a v6 subkey", v4EdDsaKey() + userId() + v6Key(14), 0, 1,
         "a key with a version 6 subkey, which gpgv cannot read", true, false},
        {"v3 (skipped by gpgv, spoiling nothing)", v3Key() + userId(), 0, 1,
         "a version 3 key, which gpgv no longer reads", false, false},
        {"a point longer than its packet", damagedKey(), 0, 1,
         "a damaged key (its key material does not fit its key packet)", true, true},
        {"a key packet too short", packet(6, "\x04\x65\x00\x00"), 0, 1, "a damaged key (a key packet is too short)",
         true, true},
        {"a curve name of one octet",
         packet(6, std::string("\x04", 1) + octets4(kCreated) + "\x16\x01\x2B" + noise(40, 2)), 0, 1,
         "a damaged key (its key material", true, true},
        {"a byte after the key", other + "\n", 0, 1, "a damaged key (a byte where a packet should begin", true, false},
        {"cut short", cut, 0, 1, "a key cut short", true, false},
        {"a partial length", v4EdDsaKey() + partialUid, 0, 1, "a damaged key (a packet has a partial length", true,
         false},
        // Inside a key, though gpgv searching for another key skips it.
        {"a signature of version 5", other + v5Signature, 0, 1, "a key with a signature of version 5", false, false},
        {"a user id over 2 KiB", v4EdDsaKey() + userId(std::string(2049, 'u')), 0, 1,
         "a damaged key (a packet of type 13 is longer than gpgv allows)", false, false},
        {"literal data inside a key", other + packet(11, "b\0\0\0\0\0data"), 0, 1,
         "a damaged key (it holds a packet of type 11", false, false},
        {"a secret subkey", v4EdDsaKey() + userId() + v4EdDsaKey(263, 7), 0, 1, "a key that holds secret key material",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadableKeys keys;
        addReadableKeys(c.bytes, keys);
        EXPECT_EQ(keys.keys.size(), static_cast<std::size_t>(c.readable));
        EXPECT_EQ(keys.total, c.total);
        EXPECT_EQ(keys.problem.rfind(c.problem, 0), 0u) << keys.problem;
        EXPECT_EQ(keys.problem.empty(), c.problem.empty()) << keys.problem;
        if (c.readable) {
            EXPECT_EQ(keys.keys.front(), c.bytes);
        }
        // What we keep never hides a key from gpgv; what hides one is refused.
        EXPECT_EQ(!gpgvFindsTheSignerWith(c.bytes, true), c.hidesLater);
        EXPECT_EQ(!gpgvFindsTheSignerWith(c.bytes, false), c.hidesEarlier);
    }
}

TEST(GpgvReadableKeys, AKeyringKeepsTheKeysAroundOneThatIsNot) {
    const std::string other = readAll(file("keys/other.gpg"));
    const std::string signer = readAll(file("keys/signer.gpg"));
    ReadableKeys keys;
    addReadableKeys(other + crafted::v6Key() + crafted::userId() + signer, keys);
    EXPECT_EQ(keys.keys, (std::vector<std::string>{other, signer}));
    EXPECT_EQ(keys.total, 3);
    EXPECT_EQ(keys.problemKey, 2);
    EXPECT_TRUE(gpgvFindsTheSignerWith(keys.keys.front(), true));

    // Added to what earlier blocks gave (an armored file's several blocks),
    // counting on; only the first problem is named.
    addReadableKeys(crafted::damagedKey() + crafted::v5Key(), keys);
    EXPECT_EQ(keys.keys.size(), 2u);
    EXPECT_EQ(keys.total, 5);
    EXPECT_EQ(keys.problemKey, 2);
    EXPECT_EQ(keys.problem.rfind("a version 6 key", 0), 0u) << keys.problem;

    // A damaged packet ends all reading: nothing after it can be framed.
    ReadableKeys cut;
    addReadableKeys(other + std::string("\x07garbage") + signer, cut);
    EXPECT_TRUE(cut.keys.empty());
    EXPECT_EQ(cut.total, 1);
}

TEST(GpgvReadableKeys, FirstPacketTag) {
    EXPECT_EQ(firstPacketTag(readAll(file("keys/signer.gpg"))), 6);
    EXPECT_EQ(firstPacketTag(crafted::v6Key().substr(0, 5)), 6);  // cut short, header whole
    EXPECT_EQ(firstPacketTag(readAll(file("cases/SUMS.sig"))), 2);
    EXPECT_EQ(firstPacketTag("-----BEGIN PGP PUBLIC KEY BLOCK-----\n"), 0);
    EXPECT_EQ(firstPacketTag(""), 0);
    EXPECT_EQ(firstPacketTag("\xC6"), 6);  // a header cut short still names its packet
    EXPECT_EQ(firstPacketTag("\x07garbage"), 0);
}
