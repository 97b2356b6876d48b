// Reading published checksums as text: list lines as coreutils reads them,
// pasted text as people copy it, lists found beside a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ChecksumLines.h"
#include "engine/ListedFile.h"

namespace {

using A = DigestAlgorithm;
using Kind = PublishedReading::Kind;

// SHA-256, SHA-512 and MD5 of "abc".
const std::string k256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Two adjacent literals that the compiler joins into one string of 128 digits; a comma between
// them would break it.
const std::string k512 =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a"
    "9ac94fa54ca49f";
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

// The fields digits, algorithms and name are compared for rows of kind Found; the other rows leave
// them empty.
struct PastedCase {
    const char* label;
    std::string text;
    Kind kind;
    std::string digits;
    std::vector<A> algorithms;
    std::string name;
};

void PrintTo(const PastedCase& c, std::ostream* os) { *os << c.label; }

class Pasted : public ::testing::TestWithParam<PastedCase> {};

TEST_P(Pasted, IsReadAsItsPublisherMeantIt) {
    const PastedCase& c = GetParam();
    // The file is called file.iso in all rows. The name picks the line in a list of several, yet a
    // single line naming other.iso is still expected to be Found, with its own name reported.
    const PublishedReading r = readPastedChecksum(c.text, "file.iso");
    // An ASSERT leaves the test at once, so the digest is not examined when the reading is of the
    // wrong kind.
    ASSERT_EQ(r.kind, c.kind);
    if (c.kind != Kind::Found) return;
    EXPECT_EQ(r.digest.digits, c.digits);
    EXPECT_EQ(r.digest.algorithms, c.algorithms);
    EXPECT_EQ(r.digest.name, c.name);
}

// Holds three traps around the one right line: a tag line for another file, a "- " in front of the
// right line, which is the dash escape of clear-signed text and must be taken off, and a
// well-formed line for file.iso inside the signature. Reading the signature would bring in the
// digits made of b.
const std::string kClearSigned =
    "-----BEGIN PGP SIGNED MESSAGE-----\n"
    "Hash: SHA256\n"
    "\n"
    "# SHA256 of the images\n"
    "SHA256 (other.iso) = " +
    std::string(64, 'a') +
    "\n"
    "- SHA256 (file.iso) = " +
    k256 +
    "\n"
    "-----BEGIN PGP SIGNATURE-----\n"
    "\n"
    "iHUEARYIAB0WIQRfile.iso\n" +
    std::string(64, 'b') +
    "  file.iso\n"
    "-----END PGP SIGNATURE-----\n";

// Bare digits give all algorithms of that length, most likely first, while a tag or label narrows
// them to one: k256 alone gives {Sha256, Sha3_256}, "SHA3-256 = " before it gives {Sha3_256}.
// Digits and names come back in the letter case they were pasted in, although FILE.ISO is matched
// to file.iso. In PageOfLabels the SHA-256 is taken over the MD5 that stands before it. NotListed
// needs a list of other files; text without a usable checksum is None.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Pasted,
    ::testing::Values(
        PastedCase{"Bare", k256, Kind::Found, k256, {A::Sha256, A::Sha3_256}, ""},
        PastedCase{"BareUpper",
                   "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                   Kind::Found,
                   "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                   {A::Sha256, A::Sha3_256},
                   ""},
        PastedCase{"TrailingLineBreak", k256 + "\n", Kind::Found, k256, {A::Sha256, A::Sha3_256}, ""},
        PastedCase{"Surrounded", " \t" + k256 + " \r\n\n", Kind::Found, k256, {A::Sha256, A::Sha3_256}, ""},
        PastedCase{"Sha512First", k512, Kind::Found, k512, {A::Sha512, A::Sha3_512, A::Blake2b512}, ""},
        PastedCase{"ListLine", k256 + "  file.iso", Kind::Found, k256, {A::Sha256, A::Sha3_256}, "file.iso"},
        PastedCase{"BinaryMark", k256 + " *file.iso\n", Kind::Found, k256, {A::Sha256, A::Sha3_256}, "file.iso"},
        PastedCase{"OtherName", k256 + "  other.iso", Kind::Found, k256, {A::Sha256, A::Sha3_256}, "other.iso"},
        PastedCase{"BsdTag", "SHA256 (file.iso) = " + k256, Kind::Found, k256, {A::Sha256}, "file.iso"},
        PastedCase{"OpenSslTag", "SHA512(file.iso)= " + k512, Kind::Found, k512, {A::Sha512}, "file.iso"},
        PastedCase{"Blake2Tag", "BLAKE2b (file.iso) = " + k512, Kind::Found, k512, {A::Blake2b512}, "file.iso"},
        // As the upper-case switch leaves a pasted list: tags and names in
        // another case.
        PastedCase{"UpperCaseTag", "BLAKE2B (FILE.ISO) = " + k512, Kind::Found, k512, {A::Blake2b512}, "FILE.ISO"},
        PastedCase{"LowerCaseTag", "sha256 (file.iso) = " + k256, Kind::Found, k256, {A::Sha256}, "file.iso"},
        PastedCase{"UpperCaseList",
                   std::string(64, 'A') + "  OTHER.ISO\n" + k256 + "  FILE.ISO\n",
                   Kind::Found,
                   k256,
                   {A::Sha256, A::Sha3_256},
                   "FILE.ISO"},
        PastedCase{"LowerLabel", "sha256:" + k256, Kind::Found, k256, {A::Sha256}, ""},
        PastedCase{"DashedLabel", "SHA-256: " + k256 + "\n", Kind::Found, k256, {A::Sha256}, ""},
        PastedCase{"Sha3Label", "SHA3-256 = " + k256, Kind::Found, k256, {A::Sha3_256}, ""},
        PastedCase{"SumLabel", "sha512sum: " + k512, Kind::Found, k512, {A::Sha512}, ""},
        PastedCase{"Md5Label", "MD5: " + kMd5, Kind::Found, kMd5, {A::Md5}, ""},
        PastedCase{"List",
                   "# comment\n" + std::string(64, 'a') + "  other.iso\n" + k256 + "  file.iso\n\n",
                   Kind::Found,
                   k256,
                   {A::Sha256, A::Sha3_256},
                   "file.iso"},
        PastedCase{"ListWithFolders",
                   std::string(64, 'a') + "  a/other.iso\n" + k256 + "  images/file.iso\n",
                   Kind::Found,
                   k256,
                   {A::Sha256, A::Sha3_256},
                   "images/file.iso"},
        PastedCase{"ListNotNamingIt",
                   std::string(64, 'a') + "  a.iso\n" + std::string(64, 'c') + "  b.iso\n",
                   Kind::NotListed,
                   "",
                   {},
                   ""},
        PastedCase{"ClearSigned", kClearSigned, Kind::Found, k256, {A::Sha256}, "file.iso"},
        PastedCase{"PageOfLabels", "MD5: " + kMd5 + "\nSHA-256: " + k256 + "\n", Kind::Found, k256, {A::Sha256}, ""},
        PastedCase{"OneChecksumInProse",
                   "The image's checksum is below.\n" + k256 + "\n",
                   Kind::Found,
                   k256,
                   {A::Sha256, A::Sha3_256},
                   ""},
        // A tag names exactly one algorithm, and that many digits.
        PastedCase{"TagOfWrongLength", "SHA256 (file.iso) = " + k512, Kind::None, "", {}, ""},
        PastedCase{"LabelOfWrongLength", "md5: " + k256, Kind::None, "", {}, ""},
        // CRC-32s keep their own rule, and so does everything else.
        PastedCase{"Crc32", "352441c2", Kind::None, "", {}, ""},
        PastedCase{"Crc32Line", "352441c2  file.iso", Kind::None, "", {}, ""},
        PastedCase{"Crc32Tag", "CRC32 (file.iso) = 352441c2", Kind::None, "", {}, ""},
        PastedCase{"OneDigitShort", k256.substr(1), Kind::None, "", {}, ""},
        PastedCase{"NotHex", std::string(63, 'a') + "g", Kind::None, "", {}, ""},
        PastedCase{"Empty", "", Kind::None, "", {}, ""},
        PastedCase{"UnknownLabel", "sha257: " + k256, Kind::None, "", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Both halves build their text by hand, because each needs a message shape that kClearSigned does
// not have.
TEST(ClearSigned, TheSignatureAndArmorAreNeverChecksumLines) {
    // Only the signature holds a line for the file: it is not read.
    const std::string onlyInSignature = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + std::string(64, 'a') +
                                        "  other.iso\n" + std::string(64, 'c') +
                                        "  third.iso\n-----BEGIN PGP SIGNATURE-----\n\n" + k256 +
                                        "  file.iso\n-----END PGP SIGNATURE-----\n";
    // The signed part lists two other files, which makes it a list without file.iso. Were the
    // signature read too, its k256 line would turn this into Found.
    EXPECT_EQ(readPastedChecksum(onlyInSignature, "file.iso").kind, Kind::NotListed);
    // The armor header's "Hash:" line is no label of a checksum.
    const std::string header = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + k256 + "\n";
    // This message has no signature block, so the reader must cope with armor that is opened and
    // never closed.
    const PublishedReading r = readPastedChecksum(header, "file.iso");
    ASSERT_EQ(r.kind, Kind::Found);
    // Lines are counted from 1 over the whole text, armor included: the header is 1, "Hash:" is 2,
    // the empty line is 3 and the digits are 4.
    EXPECT_EQ(r.digest.line, 4u);
}

// The lines of one row belong to one list and are read in order. The kinds are matched to them by
// index, so both vectors must have the same length.
struct LineCase {
    const char* label;
    std::vector<std::string> lines;
    // Per line: the kind, and for a checksum its name and digits.
    std::vector<ChecksumLineReader::Kind> kinds;
    // Compared when the last line is a checksum; otherwise it is left empty and not looked at.
    std::string lastName;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class ListLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListLines, AreReadAsCoreutilsReadsThem) {
    const LineCase& c = GetParam();
    // One reader serves all lines of a row, since it remembers the format seen earlier. A new
    // reader per line would break the rows OneThenTwo and TwoThenOne.
    ChecksumLineReader reader;
    ChecksumLineReader::Result last;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        last = reader.read(c.lines[i]);
        // An EXPECT, so a wrong line is reported with its number and the following ones are still
        // read.
        EXPECT_EQ(last.kind, c.kinds[i]) << "line " << i + 1;
    }
    // A malformed, blank or comment line has no name to compare, so the check is skipped for
    // those.
    if (last.kind == ChecksumLineReader::Kind::Checksum) {
        EXPECT_EQ(last.line.name, c.lastName);
    }
}

using K = ChecksumLineReader::Kind;
// In Tag the name runs to the last ")" before the digits, so "(a) = b)" names "a) = b". In Escaped
// a backslash before the digits switches on unescaping: the written \n becomes a line break and
// the doubled backslash a single one, while \t is no known escape and spoils the line. Blanks at
// the end of a name are kept. In OneThenTwo the first line settles on one blank as separator, so
// the second blank of the next line belongs to the name " g".
INSTANTIATE_TEST_SUITE_P(
    Shapes, ListLines,
    ::testing::Values(LineCase{"TwoSpaces", {k256 + "  f"}, {K::Checksum}, "f"},
                      LineCase{"Binary", {k256 + " *f"}, {K::Checksum}, "f"},
                      LineCase{"OneSpace", {k256 + " f"}, {K::Checksum}, "f"},
                      LineCase{"Tab", {k256 + "\tf"}, {K::Checksum}, "f"},
                      LineCase{"Indented", {"  " + k256 + "  f"}, {K::Checksum}, "f"},
                      LineCase{"BlanksInName", {k256 + "  a b "}, {K::Checksum}, "a b "},
                      LineCase{"Escaped", {"\\" + k256 + "  a\\nb\\\\c"}, {K::Checksum}, "a\nb\\c"},
                      LineCase{"BadEscape", {"\\" + k256 + "  a\\tb"}, {K::Malformed}, ""},
                      LineCase{"Tag", {"SHA256 (a) = b) = " + k256}, {K::Checksum}, "a) = b"},
                      LineCase{"OpenSsl", {"SHA256(f)= " + k256}, {K::Checksum}, "f"},
                      LineCase{"TagTabs", {"SHA256 (f)\t=\t" + k256}, {K::Checksum}, "f"},
                      LineCase{"TagTwoBlanks", {"SHA256  (f) = " + k256}, {K::Malformed}, ""},
                      LineCase{"TagTrailingBlank", {"SHA256 (f) = " + k256 + " "}, {K::Malformed}, ""},
                      LineCase{"Crc32Tag", {"CRC32 (f) = 352441C2"}, {K::Checksum}, "f"},
                      LineCase{"Comment", {"# " + k256 + "  f"}, {K::Comment}, ""},
                      LineCase{"IndentedHashIsNoComment", {" # x"}, {K::Malformed}, ""},
                      LineCase{"Empty", {""}, {K::Blank}, ""}, LineCase{"OnlyBlanks", {"  "}, {K::Malformed}, ""},
                      LineCase{"OddLength", {k256.substr(2) + "  f"}, {K::Malformed}, ""},
                      // Once "HASH name" is seen, "HASH  name" names " name", and the other way round
                      // a one-blank line is improperly formatted.
                      LineCase{"OneThenTwo", {k256 + " f", k256 + "  g"}, {K::Checksum, K::Checksum}, " g"},
                      LineCase{"TwoThenOne", {k256 + "  f", k256 + " g"}, {K::Checksum, K::Malformed}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Stricter than pasted text, where a line for images/file.iso is accepted: here the folder in a
// line's name counts.
TEST(ListBeside, TakesOnlyTheLineThatNamesTheFileItself) {
    const std::string list =
        std::string(64, 'a') + "  sub/file.iso\n" + std::string(64, 'c') + "  other.iso\n" + k256 + " *./file.iso\n";
    PublishedReading r = readListBeside(list, "file.iso");
    ASSERT_EQ(r.kind, Kind::Found);
    EXPECT_EQ(r.digest.digits, k256);
    EXPECT_EQ(r.digest.line, 3u);
    // A line for a file of that name elsewhere is never taken.
    r = readListBeside(std::string(64, 'a') + "  sub/file.iso\n", "file.iso");
    // NotListed, as there is a checksum line but it is for another file; the next check has no
    // checksum line at all and gets None.
    EXPECT_EQ(r.kind, Kind::NotListed);
    EXPECT_EQ(readListBeside("no list at all\n", "file.iso").kind, Kind::None);
    // SFV and CRC32 lines give a CRC-32.
    r = readListBeside("; made by hand\nfile.iso 352441C2\n", "file.iso");
    // SFV puts the name before the digits and starts comments with ";", so the first line must be
    // skipped and the second read the other way round from a coreutils line.
    ASSERT_EQ(r.kind, Kind::Found);
    // The empty list is how a CRC-32 is told from the other checksums, so code that uses a reading
    // must not take it for a failure. Pasted text with a CRC-32 gives None instead.
    EXPECT_TRUE(r.digest.algorithms.empty());
    EXPECT_EQ(r.digest.digits, "352441C2");
    // Fedora's CHECKSUM: comments and tag lines inside a clear-signed message.
    const std::string fedora =
        "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# file.iso: 3 bytes\nSHA256 (file.iso) = " + k256 +
        "\n-----BEGIN PGP SIGNATURE-----\n\nxx\n-----END PGP SIGNATURE-----\n";
    // The "# file.iso: 3 bytes" line names the file as well, but as a comment it must not be taken
    // for its checksum line.
    r = readListBeside(fedora, "file.iso");
    ASSERT_EQ(r.kind, Kind::Found);
    // The tag settles the algorithm; the same digits without it would leave Sha3_256 as a second
    // candidate.
    EXPECT_EQ(r.digest.algorithms, std::vector<A>{A::Sha256});
}

}  // namespace
