/*
 * Checks the digest engine at three levels: hash results against answers computed by Python, the
 * lookup of algorithms by name, tag or text length, and the feeding of a digest while a file or
 * pipe is read. The file tests hand the reader a byte callback that updates a Digest, then compare
 * its result with digestHex over the same bytes in memory. They run once for each reader plan,
 * which a scoped object puts in place and takes back. The read counters, the yield hook and the
 * plan live outside the tests, so the tests compare counter differences and restore what they set.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/HostError.h"
#include "engine/Digest.h"
#include "engine/FileReader.h"
#include "engine/FileReadPlan.h"
#include "engine/clsCRC32.h"
#include "engine/testing/EngineTesting.h"
#include "tests/support/TempFile.h"

namespace {

using Status = FileCrcResult::Status;

// The inputs of the known-answer table: sizes around every block length the
// algorithms use (64 for MD5, SHA-1, SHA-224, SHA-256; 128 for SHA-384,
// SHA-512, BLAKE2b; 72 and 136 for the SHA-3 rates) and a 1 MiB pattern.
const std::size_t kSizes[] = {
    0, 1, 55, 56, 63, 64, 65, 71, 72, 73, 111, 112, 127, 128, 129, 135, 136, 137, 4096, (1u << 20), (1u << 20) + 1};

// Byte i of the pattern; the Python script below makes the same bytes.
std::vector<std::uint8_t> pattern(std::size_t n) {
    // Since 131 is odd, any 256 bytes in a row within a 512-byte stretch are all different, and
    // the shift makes each such stretch differ from the one before: byte 0 is 0, byte 1 is 131,
    // byte 2 is 6 (262 & 255), and byte 512 is 1 instead of 0. A block that is skipped, repeated
    // or swapped therefore changes the input. Any edit here must be made in the Python script too,
    // or no sized answer will agree.
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131 + (i >> 9)) & 255);
    return v;
}

// Only the characters are copied, without a terminating zero, so "abc" gives exactly three bytes.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Expected values from Python, from its own implementations of each
// algorithm (not the OpenSSL-backed hashlib constructors), computed when the
// tests are built (digest_answers.py, on the build machine, so that the
// Windows build checks against the same answers): "name case hex" lines,
// case "abc" or a size.
using Answers = std::map<std::pair<std::string, std::string>, std::string>;

// The table is read once, on first use, and shared by all later callers. A file that cannot be
// opened leaves the map empty rather than raising an error, which is why the known-answer test
// first asserts that it is not empty.
const Answers& pythonAnswers() {
    static const Answers answers = [] {
        Answers a;
        std::ifstream lines(VELKO_DIGEST_ANSWERS);
        // Fields are split at any white space, so each entry must have all three; a missing one
        // would shift every field after it.
        std::string name, which, hex;
        while (lines >> name >> which >> hex) a[{name, which}] = hex;
        return a;
    }();
    return answers;
}

// A missing answer comes back as a sentence instead of an empty string. It can equal no hex
// digest, so the comparison fails and the message says why. The map is const, so the lookup goes
// through find, as operator[] would have to insert.
std::string expected(DigestAlgorithm algorithm, const std::string& which) {
    const auto it = pythonAnswers().find({std::string(digestOptionName(algorithm)), which});
    return it == pythonAnswers().end() ? "(digest_answers.py gave no answer)" : it->second;
}

// Fed in uneven pieces, so a piece boundary falls inside and across blocks.
std::string digestInPieces(DigestAlgorithm algorithm, const std::vector<std::uint8_t>& bytes) {
    Digest d(algorithm);
    // The running ends are 1, 4, 64, 65, 192, 392 and 4485, then the list starts again. Some
    // pieces thus end exactly on a 64-byte block (64, 192) and others leave a partly filled one
    // (65, 392).
    static const std::size_t pieces[] = {1, 3, 60, 1, 127, 200, 4093};
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
        // The last piece is cut to what is left: 65 bytes are fed as 1, 3, 60 and 1. With no bytes
        // at all the loop never runs, so the digest is finished without a single update.
        const std::size_t n = std::min(pieces[k % std::size(pieces)], bytes.size() - at);
        d.update(bytes.data() + at, n);
        at += n;
    }
    return d.finishHex();
}

// The first of `needed` the system's library lacks (Windows' CNG lacks some;
// libcrypto none): a test that needs it is skipped there.
std::optional<DigestAlgorithm> lacking(std::initializer_list<DigestAlgorithm> needed) {
    // The order of the list decides which algorithm the skip message names when several are
    // lacking.
    for (const DigestAlgorithm a : needed)
        if (!digestAvailable(a)) return a;
    return std::nullopt;
}

TEST(DigestTest, KnownAnswersAgreeWithPython) {
    ASSERT_FALSE(pythonAnswers().empty()) << "no answers in " VELKO_DIGEST_ANSWERS;
    // Counts the algorithms really compared, so that a system on which all were skipped cannot
    // pass this test without checking anything.
    int checked = 0;
    for (const DigestAlgorithm a : allDigestAlgorithms()) {
        SCOPED_TRACE(std::string(digestOptionName(a)));
        // What the system's library lacks is refused (DigestAvailability);
        // everything it offers must give the known answers.
        if (!digestAvailable(a)) continue;
        ++checked;
        EXPECT_EQ(digestHex(a, bytesOf("abc")), expected(a, "abc"));
        for (const std::size_t n : kSizes) {
            const auto bytes = pattern(n);
            const std::string want = expected(a, std::to_string(n));
            EXPECT_EQ(digestHex(a, bytes), want) << n << " bytes";
            EXPECT_EQ(digestInPieces(a, bytes), want) << n << " bytes in pieces";
            // Ties the announced length to the real answers; the messages for a missing answer
            // would fail here as well.
            EXPECT_EQ(want.size(), digestHexLength(a));
        }
    }
    EXPECT_GE(checked, 5);  // MD5, SHA-1, SHA-256, SHA-384, SHA-512 at least
}

#ifdef _WIN32
// CNG offers MD5, SHA-1 and SHA-2 but neither SHA-224 nor BLAKE2b; a digest
// it lacks is refused in words, never computed some other way.
TEST(DigestTest, WindowsOffersWhatCngHasAndRefusesTheRest) {
    using A = DigestAlgorithm;
    for (const A a : {A::Md5, A::Sha1, A::Sha256, A::Sha384, A::Sha512})
        EXPECT_TRUE(digestAvailable(a)) << digestDisplayName(a);
    for (const A a : {A::Sha224, A::Blake2b512}) {
        EXPECT_FALSE(digestAvailable(a)) << digestDisplayName(a);
        // The constructor itself has to throw, so the line after it is reached only when the
        // refusal did not happen. An exception of a type not derived from std::runtime_error is
        // not caught here and fails the test too.
        try {
            Digest d(a);
            ADD_FAILURE() << digestDisplayName(a) << " was made";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string(digestDisplayName(a)) + " is not available on this system");
        }
    }
}
#else
TEST(DigestTest, LibcryptoOffersEveryAlgorithm) {
    for (const DigestAlgorithm a : allDigestAlgorithms()) EXPECT_TRUE(digestAvailable(a)) << digestDisplayName(a);
}
#endif

// Follows one object through its whole life: finishing leaves it as if new, reset drops bytes
// already fed, and a move carries over a usable state. The "0" answer is the digest of zero bytes,
// which is what a second finish must give.
TEST(DigestTest, FinishStartsAfreshAndResetForgets) {
    Digest d(DigestAlgorithm::Sha256);
    d.update("abc", 3);
    const std::string first = d.finishHex();
    EXPECT_EQ(first, expected(DigestAlgorithm::Sha256, "abc"));
    EXPECT_EQ(d.finishHex(), expected(DigestAlgorithm::Sha256, "0"));  // nothing fed since
    // These bytes must leave no trace; if reset kept them, the next result would be that of
    // "xyzabc".
    d.update("xyz", 3);
    d.reset();
    d.update("abc", 3);
    EXPECT_EQ(d.finishHex(), first);
    Digest moved = std::move(d);
    moved.update("abc", 3);
    EXPECT_EQ(moved.finishHex(), first);
}

// Each row is checked in both directions, from algorithm to name and back, so two algorithms that
// shared an option name or tag would fail. The display name is only checked one way, as no lookup
// takes it.
TEST(DigestTest, NamesAndTags) {
    struct Row {
        DigestAlgorithm algorithm;
        const char* option;
        const char* display;
        const char* tag;
    };
    const Row rows[] = {
        {DigestAlgorithm::Md5, "md5", "MD5", "MD5"},
        {DigestAlgorithm::Sha1, "sha1", "SHA-1", "SHA1"},
        {DigestAlgorithm::Sha224, "sha224", "SHA-224", "SHA224"},
        {DigestAlgorithm::Sha256, "sha256", "SHA-256", "SHA256"},
        {DigestAlgorithm::Sha384, "sha384", "SHA-384", "SHA384"},
        {DigestAlgorithm::Sha512, "sha512", "SHA-512", "SHA512"},
        {DigestAlgorithm::Sha3_256, "sha3-256", "SHA3-256", "SHA3-256"},
        {DigestAlgorithm::Sha3_512, "sha3-512", "SHA3-512", "SHA3-512"},
        {DigestAlgorithm::Blake2b512, "blake2b", "BLAKE2b-512", "BLAKE2b"},
    };
    // A new algorithm without a row here stops the test, so the table cannot silently fall behind
    // the engine's list.
    ASSERT_EQ(allDigestAlgorithms().size(), std::size(rows));
    for (const Row& r : rows) {
        EXPECT_EQ(digestOptionName(r.algorithm), r.option);
        EXPECT_EQ(digestByOptionName(r.option), r.algorithm);
        EXPECT_EQ(digestDisplayName(r.algorithm), r.display);
        EXPECT_EQ(digestTag(r.algorithm), r.tag);
        EXPECT_EQ(digestByTag(r.tag), r.algorithm);
    }
    // These spellings are accepted when read but are not what digestTag gives back: "SHA2-256"
    // leads to SHA-256, whose own tag stays "SHA256". The refused texts after them show that case,
    // blanks and hyphens all count.
    EXPECT_EQ(digestByTag("BLAKE2b-512"), DigestAlgorithm::Blake2b512);
    EXPECT_EQ(digestByTag("SHA2-224"), DigestAlgorithm::Sha224);
    EXPECT_EQ(digestByTag("SHA2-256"), DigestAlgorithm::Sha256);
    EXPECT_EQ(digestByTag("SHA2-384"), DigestAlgorithm::Sha384);
    EXPECT_EQ(digestByTag("SHA2-512"), DigestAlgorithm::Sha512);
    for (const char* other : {"", "SHA", "sha256", "SHA-256", "CRC32", "BLAKE2b-256", "SHA256 ", "SHA2", "SHA2-1",
                              "sha2-256", "SHA3-224", "SHA3-384"})
        EXPECT_FALSE(digestByTag(other)) << other;
    for (const char* other : {"", "SHA256", "sha-256", "crc32", "blake2b512", "md5 "})
        EXPECT_FALSE(digestByOptionName(other)) << other;
}

// ---- Recognising a pasted long checksum ----

using Algorithms = std::vector<DigestAlgorithm>;

// Copied into a vector so that the result can be compared with the expected list; the comparison
// includes the order of the candidates.
Algorithms candidates(std::string_view text) {
    const auto c = longChecksumCandidates(text);
    return {c.begin(), c.end()};
}

TEST(DigestTest, LongChecksumsAreRecognisedByExactLength) {
    using A = DigestAlgorithm;
    // Two hex digits stand for one byte, so 64 digits are a 32-byte digest. Length alone cannot
    // tell SHA-256 from SHA3-256, hence several candidates for one length, in the order given
    // here.
    const std::pair<std::size_t, Algorithms> lengths[] = {
        {32, {A::Md5}},    {40, {A::Sha1}},
        {56, {A::Sha224}}, {64, {A::Sha256, A::Sha3_256}},
        {96, {A::Sha384}}, {128, {A::Sha512, A::Sha3_512, A::Blake2b512}},
    };
    for (const auto& [length, want] : lengths) {
        SCOPED_TRACE(length);
        std::string lowerText, upperText, mixed;
        for (std::size_t i = 0; i < length; ++i) {
            lowerText += "0123456789abcdef"[i % 16];
            // Stepping by 7, which shares no factor with 16, still reaches all sixteen digits (0,
            // 7, E, 5, ...) but in another order than the lower-case text.
            upperText += "0123456789ABCDEF"[(i * 7) % 16];
            mixed += "0a1B2c3D4e5F6789"[i % 16];
        }
        EXPECT_EQ(candidates(lowerText), want);
        EXPECT_EQ(candidates(upperText), want);
        EXPECT_EQ(candidates(mixed), want);
        // One digit too many or too few: no length of the table is 1 apart.
        EXPECT_TRUE(candidates(lowerText + "0").empty());
        EXPECT_TRUE(candidates(lowerText.substr(1)).empty());
        // Anything around or inside it: the text is no long checksum.
        for (const char* around : {" ", "\t", "\n", "\r\n", "\r"}) {
            EXPECT_TRUE(candidates(lowerText + around).empty()) << "after";
            EXPECT_TRUE(candidates(around + lowerText).empty()) << "before";
        }
        // Replacing a character keeps the length right, so only a check of the characters can
        // refuse this text and the next. The bad digit below sits at the very end, to catch a scan
        // that stops one short.
        std::string spaced = lowerText;
        spaced[length / 2] = ' ';
        EXPECT_TRUE(candidates(spaced).empty());
        std::string notHex = lowerText;
        notHex[length - 1] = 'g';
        EXPECT_TRUE(candidates(notHex).empty());
        // Each candidate's results have this length.
        for (const DigestAlgorithm a : want) EXPECT_EQ(digestHexLength(a), length);
    }
    // CRC-32s and other texts keep the comparison of a checksum.
    for (const char* text : {"", "352441C2", "352441c2", "0",
                             "0x"
                             "900150983cd24fb0d6963f7d28e17f72"})
        EXPECT_TRUE(candidates(text).empty()) << text;
    // Sweeps all lengths from 0 to 200 with valid digits, so that a length accepted by mistake
    // shows up even if it is not next to a listed one.
    for (std::size_t n = 0; n <= 200; ++n) {
        const bool listed = n == 32 || n == 40 || n == 56 || n == 64 || n == 96 || n == 128;
        EXPECT_EQ(!candidates(std::string(n, 'a')).empty(), listed) << n;
    }
}

TEST(DigestTest, VerdictNamesTheCandidateThatMatched) {
    using A = DigestAlgorithm;
    if (const auto a = lacking({A::Sha512, A::Sha3_512, A::Blake2b512}))
        GTEST_SKIP() << digestDisplayName(*a) << " is not available on this system";
    const auto abc = bytesOf("abc");
    // All three digests have 128 digits, so each text has three candidates and only the value
    // itself can decide which algorithm is named.
    const std::vector<DigestValue> all128 = {{A::Sha512, digestHex(A::Sha512, abc)},
                                             {A::Sha3_512, digestHex(A::Sha3_512, abc)},
                                             {A::Blake2b512, digestHex(A::Blake2b512, abc)}};
    for (const DigestValue& v : all128) {
        EXPECT_EQ(matchingDigest(v.hex, all128), v.algorithm);
        std::string upper = v.hex;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and char may be signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(matchingDigest(upper, all128), v.algorithm) << "upper case";
        std::string changed = v.hex;
        // Picks a digit sure to differ from the present one, whatever it is, and keeps the text
        // proper hex of the right length.
        changed[5] = changed[5] == '0' ? '1' : '0';
        EXPECT_FALSE(matchingDigest(changed, all128)) << "one digit changed";
        EXPECT_FALSE(matchingDigest(v.hex + "\n", all128)) << "line break after";
        EXPECT_FALSE(matchingDigest(" " + v.hex, all128)) << "space before";
    }
    const std::vector<DigestValue> sha256 = {{A::Sha256, digestHex(A::Sha256, abc)}};
    EXPECT_EQ(matchingDigest(sha256[0].hex, sha256), A::Sha256);
    // A value of an algorithm that is no candidate for the text never counts,
    // even when it is equal (SHA-512 computed, text from the 64-digit table).
    const std::vector<DigestValue> wrongKind = {{A::Sha512, sha256[0].hex}};
    EXPECT_FALSE(matchingDigest(sha256[0].hex, wrongKind));
    // With nothing computed there is no verdict, even for a text that is a proper checksum.
    EXPECT_FALSE(matchingDigest(sha256[0].hex, {}));
}

TEST(DigestTest, DigestSetComputesEveryCandidateFromTheSameBytes) {
    using A = DigestAlgorithm;
    if (const auto a = lacking({A::Sha512, A::Sha3_512, A::Blake2b512}))
        GTEST_SKIP() << digestDisplayName(*a) << " is not available on this system";
    const auto bytes = pattern(100000);
    // Only the length matters: 128 digits select the three candidates, and the digits are never
    // compared with a result.
    const std::string text(128, 'a');
    DigestSet set(longChecksumCandidates(text));
    // 5000 is a multiple of none of the block sizes involved (39 blocks of 128 leave 8 bytes over,
    // 69 of 72 leave 32), so each digest must carry a partial block into the second update.
    set.update(bytes.data(), 5000);
    set.update(bytes.data() + 5000, bytes.size() - 5000);
    const std::vector<DigestValue> values = set.finish();
    ASSERT_EQ(values.size(), 3u);
    for (const DigestValue& v : values) EXPECT_EQ(v.hex, digestHex(v.algorithm, bytes));
}

// ---- Reading a file for a digest ----

void toDigest(void* digest, const std::uint8_t* data, std::size_t size) {
    // The reader passes the pointer back untyped, so the sink must have been made with a Digest
    // and that object must outlive the read.
    static_cast<Digest*>(digest)->update(data, size);
}

// Puts the reader plan of the test in place, and the one before back after.
class ScopedReadPlan {
public:
    // The old plan is saved in the initializer, before the body replaces it; the other way round
    // the destructor would restore the test's own plan. Copying is ruled out because each copy
    // would restore a plan again at its own end.
    explicit ScopedReadPlan(FileReadPlan plan) : saved_(fileReadPlan()) { setFileReadPlan(plan); }
    ~ScopedReadPlan() { setFileReadPlan(saved_); }
    ScopedReadPlan(const ScopedReadPlan&) = delete;
    ScopedReadPlan& operator=(const ScopedReadPlan&) = delete;

private:
    FileReadPlan saved_;
};

// Every reader plan runs the same cases.
class FileDigestTest : public ::testing::TestWithParam<FileReadPlan> {
protected:
    // A hook may point to an object local to a test, so it is cleared even when a test ends early.
    // This runs before the members are destroyed, thus while the plan is still in place.
    void TearDown() override { setYieldHook(nullptr, nullptr); }
    ScopedReadPlan plan{GetParam()};
    clsCRC32 engine;
};

std::string crcOf(clsCRC32& engine, const std::vector<std::uint8_t>& bytes) {
    // Eight digits and the terminating zero. The padding keeps leading zeros, so 0x2C1 becomes
    // "000002C1".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", engine.ReferenceUpdate(0, bytes));
    return text;
}

TEST_P(FileDigestTest, OneReadServesTheChecksumAndTheDigest) {
    // 2049 is one byte more than the smallest plan's read size, and 3 MiB + 5 leaves five bytes
    // over for each of the three plans, so short last reads are covered as well as the empty file.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2049}, std::size_t{100000}, (std::size_t{3} << 20) + 5}) {
        SCOPED_TRACE(size);
        TempPath file;
        const auto content = patternBytes(size, size + 1);
        file.write(content);
        Digest digest(DigestAlgorithm::Sha256);
        const ByteSink sink{&toDigest, &digest};
        // The counters keep running from test to test, so only the difference across the call says
        // anything. An empty file must still count as one source, with 0 bytes.
        const ReadCounts before = readCounts();
        const FileCrcResult r = fileCrc32(file.path(), nullptr, nullptr, &sink);
        const ReadCounts after = readCounts();
        ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
        EXPECT_EQ(r.text, crcOf(engine, content));
        EXPECT_EQ(digest.finishHex(), digestHex(DigestAlgorithm::Sha256, content));
        // One opening of the file and each byte read once, for both results.
        EXPECT_EQ(after.sources - before.sources, 1u);
        EXPECT_EQ(after.bytes - before.bytes, size);
    }
}

TEST_P(FileDigestTest, DigestAloneReadsEachByteOnce) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{65536}, std::size_t{65537},
                                   (std::size_t{1} << 20) + 2049, (std::size_t{5} << 20) + 7}) {
        SCOPED_TRACE(size);
        TempPath file;
        const auto content = patternBytes(size, size + 3);
        file.write(content);
        const DigestAlgorithm algorithm =
            digestAvailable(DigestAlgorithm::Blake2b512) ? DigestAlgorithm::Blake2b512 : DigestAlgorithm::Sha512;
        Digest digest(algorithm);
        const ReadCounts before = readCounts();
        const FileCrcResult r = fileBytes(file.path(), ByteSink{&toDigest, &digest});
        const ReadCounts after = readCounts();
        ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
        // Without a CRC asked for, the result carries no checksum text; the digest is all that
        // comes out.
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(digest.finishHex(), digestHex(algorithm, content));
        EXPECT_EQ(after.sources - before.sources, 1u);
        EXPECT_EQ(after.bytes - before.bytes, size);
    }
}

TEST_P(FileDigestTest, DigestAloneYieldsAndCanBeAbandoned) {
    struct Host {
        int yields = 0;
        int asked = 0;
        int allowed = 0;
        ReadProgress last;
        bool forward = true;  // done never went back
        static void hook(void* self) { ++static_cast<Host*>(self)->yields; }
        static bool keepGoing(void* self, const ReadProgress& progress) {
            auto* h = static_cast<Host*>(self);
            if (progress.done < h->last.done) h->forward = false;
            h->last = progress;
            // The question is counted before it is answered: with 0 allowed the first one is
            // refused, with 5 the sixth. An abandoned read therefore ends with asked equal to
            // allowed + 1, which also shows that no question follows a refusal.
            return ++h->asked <= h->allowed;
        }
    };
    TempPath file;
    const auto content = patternBytes((3u << 20) + 11);
    file.write(content);
    for (const int allowed : {0, 5, 1 << 30}) {
        // A new host for each round starts the counts and the last progress afresh.
        Host host;
        host.allowed = allowed;
        setYieldHook(&Host::hook, &host);
        Digest digest(DigestAlgorithm::Md5);
        const FileCrcResult r = fileBytes(file.path(), ByteSink{&toDigest, &digest}, &Host::keepGoing, &host);
        setYieldHook(nullptr, nullptr);
        // A yield and a question after every piece of at most 64 KiB.
        const int pieces = static_cast<int>((content.size() + (64 << 10) - 1) / (64 << 10));
        if (allowed == 1 << 30) {
            ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
            EXPECT_EQ(digest.finishHex(), digestHex(DigestAlgorithm::Md5, content));
            EXPECT_GE(host.asked, pieces);
            // The host is told the bytes done and the size of what was opened.
            EXPECT_EQ(host.last.done, content.size());
            ASSERT_TRUE(host.last.total.has_value());
            EXPECT_EQ(*host.last.total, content.size());
            EXPECT_TRUE(host.forward);
        } else {
            EXPECT_EQ(r.status, Status::Abandoned);
            EXPECT_EQ(host.asked, allowed + 1);
        }
        // Holds for abandoned reads too: the refused question had its yield like the others.
        EXPECT_EQ(host.yields, host.asked);
    }
}

TEST_P(FileDigestTest, FailuresAreTheReadersFailures) {
    Digest digest(DigestAlgorithm::Sha1);
    const ByteSink sink{&toDigest, &digest};
    const FileCrcResult missing = fileBytes("/nonexistent/velko-digest", sink);
    EXPECT_EQ(missing.status, Status::Failed);
    EXPECT_EQ(missing.errorNumber, ENOENT);
    TempPath folder(TempPath::Kind::Folder);
    const FileCrcResult dir = fileBytes(folder.path(), sink);
    EXPECT_EQ(dir.status, Status::Failed);
    EXPECT_EQ(dir.errorNumber, EISDIR);

    // A file that shrinks while read is an error, never a digest of less.
    struct Shrinker {
        const TempPath* file;
        bool done = false;
        static bool keepGoing(void* self, const ReadProgress&) {
            auto* s = static_cast<Shrinker*>(self);
            // Cuts the file from 4 MiB to 1 MiB at the first question, once only, while the read
            // is under way. The answer stays true, so the failure can only come from the missing
            // bytes and not from the host giving up.
            if (!s->done) s->file->resize(1u << 20);
            s->done = true;
            return true;
        }
    };
    TempPath file;
    file.write(patternBytes(4u << 20));
    Shrinker shrinker{&file};
    const FileCrcResult shrunk = fileBytes(file.path(), sink, &Shrinker::keepGoing, &shrinker);
    EXPECT_EQ(shrunk.status, Status::Failed);
    EXPECT_EQ(shrunk.errorNumber, HostErrors::InputPastEndOfFile);
}

#ifndef _WIN32
TEST_P(FileDigestTest, PipesAreReadToTheirEnd) {
    for (const bool withCrc : {false, true}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const auto content = patternBytes(700000, 5);
        // The writer needs its own thread: 700000 bytes are more than a pipe usually holds, so
        // writing them all before reading would block for ever. It closes its end when done,
        // because the reader sees the end of the stream only then.
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < content.size()) {
                // A write may take fewer bytes than offered, so the loop advances by what was
                // really written. Pieces of 3001 bytes do not line up with any plan's read size.
                const ssize_t w =
                    ::write(fds[1], content.data() + done, std::min<std::size_t>(3001, content.size() - done));
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
            ::close(fds[1]);
        });
        Digest digest(DigestAlgorithm::Sha384);
        const ByteSink sink{&toDigest, &digest};
        const FileCrcResult r = withCrc ? streamCrc32(fds[0], nullptr, nullptr, &sink) : streamBytes(fds[0], sink);
        // Joined before the assertion, since leaving the test with a joinable thread would end the
        // whole program, and before the read end is closed, since a write to a pipe without a
        // reader raises SIGPIPE.
        writer.join();
        ::close(fds[0]);
        ASSERT_EQ(r.status, Status::Ok) << r.errorDescription;
        EXPECT_EQ(digest.finishHex(), digestHex(DigestAlgorithm::Sha384, content));
        EXPECT_EQ(r.text, withCrc ? crcOf(engine, content) : "");
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Plans, FileDigestTest,
                         ::testing::Values(FileReadPlan{2048, false}, FileReadPlan{512 << 10, false},
                                           FileReadPlan{1 << 20, true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ from each other; these come out as 2KiB_inTurn,
                             // 512KiB_inTurn and 1024KiB_readAhead. Two plans with the same size
                             // in KiB and the same flag would clash.
                             return std::to_string(info.param.readSize >> 10) + "KiB" +
                                    (info.param.readAhead ? "_readAhead" : "_inTurn");
                         });

}  // namespace
