// The checksum a pasted text or a list beside gives for one file: a file
// named twice, clear-signed texts and the lines outside them.
#include <gtest/gtest.h>

#include <string>

#include "common/AsciiCase.h"
#include "engine/ListedFile.h"
#include "tests/engine/ArmorText.h"

// As a failing test names a reading.
void PrintTo(PublishedReading::Kind kind, std::ostream* os) {
    // The enum's value is the index, so the names must stand in the numeric order of Kind's
    // enumerators, and a new enumerator needs its name added here or the lookup runs past the
    // array.
    constexpr const char* kNames[] = {"None", "Found", "NotListed", "Contradictory"};
    *os << kNames[static_cast<int>(kind)];
}

namespace {

using armor::block;
using armor::kByteOrderMark;
using Kind = PublishedReading::Kind;

// Each is one hex letter repeated to a digest's length: 64 digits for SHA-256, 32 for MD5. Letters
// rather than decimal digits let ascii::upper(kA) give a text that differs only in case.
const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c'), kMd5(32, 'd');

// Rows fill this by position and stop at the last field that matters. A row that expects outside
// lines but no conflict must therefore still spell out 0 and {} for the two fields before it.
struct ListedCase {
    // Becomes the test's name through the generator at the end of each suite, so it must be
    // letters, digits or underscores and unique within its suite. Beside and Pasted may share a
    // label because the suite prefix tells them apart.
    const char* label;
    bool pasted;  // else a list beside
    std::string text;
    Kind kind;
    std::size_t line = 0;  // of the checksum taken (Contradictory: the first of the two)
    std::string digits = {};
    std::size_t conflictingLine = 0;  // Contradictory: the line that disagrees
    std::string conflictingDigits = {};
    // Lines outside the signed block, whether or not they hold a checksum: a heading such as
    // "Checksums of the release:" counts as one. It stays 0 for a text that has no block.
    std::size_t outside = 0;
};

// In the same namespace as ListedCase so that GoogleTest finds it by argument-dependent lookup;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.label; }

class FileNamed : public ::testing::TestWithParam<ListedCase> {};

TEST_P(FileNamed, GivesOneChecksumOrSaysTheTextContradictsItself) {
    const ListedCase& c = GetParam();
    const PublishedReading r = c.pasted ? readPastedChecksum(c.text, "file.iso") : readListBeside(c.text, "file.iso");
    // Stops the case on a mismatch, since the kind decides which of the fields below mean
    // anything.
    ASSERT_EQ(r.kind, c.kind);
    // Checked before the early return so that NotListed rows are held to it too;
    // OnlyUnsignedLinesNameIt expects 2.
    EXPECT_EQ(r.outsideLines, c.outside);
    if (c.kind != Kind::Found && c.kind != Kind::Contradictory) return;
    EXPECT_EQ(r.digest.line, c.line);
    // An exact comparison: the digits must come back in the case they were written in, "352441C2"
    // from an SFV line and "352441c2" from a tagged one.
    EXPECT_EQ(r.digest.digits, c.digits);
    if (c.kind != Kind::Contradictory) return;
    EXPECT_EQ(r.conflicting.line, c.conflictingLine);
    EXPECT_EQ(r.conflicting.digits, c.conflictingDigits);
}

const bool kPasted = true, kBeside = false;

INSTANTIATE_TEST_SUITE_P(
    Beside, FileNamed,
    ::testing::Values(
        ListedCase{"TwiceAlike", kBeside, kA + "  file.iso\n" + kC + "  other.iso\n" + kA + "  ./file.iso\n",
                   Kind::Found, 1, kA},
        ListedCase{"TwiceAlikeInOtherCase", kBeside, kA + "  file.iso\n" + ascii::upper(kA) + "  file.iso\n",
                   Kind::Found, 1, kA},
        ListedCase{"TwiceDiffering", kBeside, kA + "  file.iso\n" + kC + "  other.iso\n" + kB + "  file.iso\n",
                   Kind::Contradictory, 1, kA, 3, kB},
        ListedCase{"AlikeThenDiffering", kBeside, kA + "  file.iso\n" + kA + "  file.iso\n" + kB + "  ./file.iso\n",
                   Kind::Contradictory, 1, kA, 3, kB},
        ListedCase{"Md5AndSha256", kBeside, "MD5 (file.iso) = " + kMd5 + "\nSHA256 (file.iso) = " + kA + "\n",
                   Kind::Found, 1, kMd5},
        // The two that disagree, not the first line for the file.
        ListedCase{"DifferingAfterAnotherKind", kBeside,
                   "MD5 (file.iso) = " + kMd5 + "\nSHA256 (file.iso) = " + kA + "\n" + kB + "  file.iso\n",
                   Kind::Contradictory, 2, kA, 3, kB},
        ListedCase{"SfvCrc32sDiffering", kBeside, "file.iso 352441C2\nfile.iso 12345678\n", Kind::Contradictory, 1,
                   "352441C2", 2, "12345678"},
        ListedCase{"Crc32TagAndLineDiffering", kBeside, "CRC32 (file.iso) = 352441c2\n12345678  file.iso\n",
                   Kind::Contradictory, 1, "352441c2", 2, "12345678"},
        ListedCase{"Crc32Tag", kBeside, "CRC32 (file.iso) = 352441c2\n", Kind::Found, 1, "352441c2"},
        ListedCase{"SfvAndSha256", kBeside, "file.iso 352441C2\nSHA256 (file.iso) = " + kA + "\n", Kind::Found, 1,
                   "352441C2"},
        ListedCase{"TwiceDifferingInsideABlock", kBeside,
                   kB + "  file.iso\n" + block(kA + "  file.iso\n" + kC + "  other.iso\n" + kB + "  file.iso\n"),
                   Kind::Contradictory, 5, kA, 7, kB, 1},
        ListedCase{"UnsignedLineBeforeABlock",
                   kBeside,
                   kB + "  file.iso\n" + block(kA + "  file.iso\n"),
                   Kind::Found,
                   5,
                   kA,
                   0,
                   {},
                   1},
        ListedCase{"OnlyUnsignedLinesNameIt",
                   kBeside,
                   kB + "  file.iso\n" + block(kC + "  other.iso\n") + kB + "  file.iso\n",
                   Kind::NotListed,
                   0,
                   {},
                   0,
                   {},
                   2},
        ListedCase{"OnlyASecondBlockNamesIt",
                   kBeside,
                   block(kC + "  other.iso\n") + block(kA + "  file.iso\n"),
                   Kind::NotListed,
                   0,
                   {},
                   0,
                   {},
                   6},
        ListedCase{"OnlyTheSignatureNamesIt", kBeside,
                   armor::kHeader + "\nHash: SHA256\n\n" + kC + "  other.iso\n" + armor::kSignature + "\n\n" + kA +
                       "  file.iso\n" + armor::kEnd + "\n",
                   Kind::NotListed},
        ListedCase{"ByteOrderMark", kBeside, kByteOrderMark + kA + "  file.iso\n", Kind::Found, 1, kA},
        ListedCase{"ByteOrderMarkBeforeABlock", kBeside, kByteOrderMark + block(kA + "  file.iso\n"), Kind::Found, 4,
                   kA}),
    [](const auto& info) { return std::string(info.param.label); });

// Pasted text follows the same rules, with two more shown here: a name in another folder,
// images/file.iso, still stands for file.iso, and lines without a name count for the file, so two
// differing ones contradict. A last line without a newline is read as well.
INSTANTIATE_TEST_SUITE_P(
    Pasted, FileNamed,
    ::testing::Values(ListedCase{"TwiceAlike", kPasted, kA + "  file.iso\n" + kA + "  images/file.iso\n", Kind::Found,
                                 1, kA},
                      ListedCase{"TwiceDiffering", kPasted, kA + "  file.iso\n" + kB + "  images/file.iso",
                                 Kind::Contradictory, 1, kA, 2, kB},
                      ListedCase{"Md5AndSha256", kPasted, "MD5 (file.iso) = " + kMd5 + "\nSHA256 (file.iso) = " + kA,
                                 Kind::Found, 1, kMd5},
                      ListedCase{"NamelessDiffering", kPasted, "SHA-256: " + kA + "\nSHA-256: " + kB + "\n",
                                 Kind::Contradictory, 1, kA, 2, kB},
                      ListedCase{"TwiceDifferingInsideABlock", kPasted,
                                 "Checksums of the release:\n" +
                                     block("SHA256 (file.iso) = " + kA + "\nSHA256 (file.iso) = " + kB + "\n"),
                                 Kind::Contradictory, 5, kA, 6, kB, 1},
                      ListedCase{"UnsignedLineBeforeABlock",
                                 kPasted,
                                 "SHA256 (file.iso) = " + kB + "\n" + block("SHA256 (file.iso) = " + kA + "\n"),
                                 Kind::Found,
                                 5,
                                 kA,
                                 0,
                                 {},
                                 1},
                      ListedCase{"UnsignedLineAfterABlock",
                                 kPasted,
                                 block(kA + "  file.iso\n") + kB + "  file.iso\n",
                                 Kind::Found,
                                 4,
                                 kA,
                                 0,
                                 {},
                                 1},
                      ListedCase{"ByteOrderMarkBeforeABlock", kPasted,
                                 kByteOrderMark + block("SHA256 (file.iso) = " + kA + "\n"), Kind::Found, 4, kA}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
