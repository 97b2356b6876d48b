// Telling a list's shape: from its bytes at hand (shapeOf), from a file
// read from its start (scanListShape), and from a stream read only as far
// as the line that tells (readListPrelude), which is then read again.
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "engine/ChecksumList.h"
#include "tests/engine/ArmorText.h"
#include "tests/engine/ListSources.h"

namespace {

using armor::block;
using armor::kByteOrderMark;
using armor::kHeader;
using listsources::drain;
using listsources::endless;
using listsources::pieces;
using listsources::trickle;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
const std::size_t kSteps[] = {1, 7, kWhole};

const std::string kLine = std::string(64, 'a') + "  a.iso\n";

// "garbage\n" as often as makes at least `bytes` bytes.
std::string garbage(std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "garbage\n";
    return s;
}

// ---- shapeOf and scanListShape: the bytes at hand, or a file's first ones ----

struct ShapeCase {
    const char* label;
    std::string bytes;
    ListShape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class WholeList : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WholeList, ShapeIsTheSameFromMemoryAndFromAFileReadInAnyPieces) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(shapeOf(c.bytes), c.shape);
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{16 * 1024}, kWhole})
        EXPECT_EQ(scanListShape(trickle(c.bytes, step), 1u << 20), c.shape) << "step " << step;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WholeList,
    ::testing::Values(ShapeCase{"Block", block(kLine), ListShape::ClearSigned},
                      ShapeCase{"BlockAfterLines", "# c\n" + kLine + "\n" + block(kLine), ListShape::ClearSigned},
                      ShapeCase{"HeaderWithBlanksAndCrLf", "x\r\n \t" + kHeader + " \r\n", ListShape::ClearSigned},
                      ShapeCase{"HeaderAsLastLineWithoutLineBreak", "x\n" + kHeader, ListShape::ClearSigned},
                      // A list beside that an editor saved with a byte-order mark.
                      ShapeCase{"ByteOrderMarkBeforeTheHeader", kByteOrderMark + block(kLine), ListShape::ClearSigned},
                      ShapeCase{"ByteOrderMarkBeforeAHeaderOnLineTwo", "x\n" + kByteOrderMark + kHeader + "\n",
                                ListShape::Plain},
                      // A detached signature pasted, or a signature's armor alone: no signed text.
                      ShapeCase{"SignatureArmorIsNoHeader", "-----BEGIN PGP SIGNATURE-----\n", ListShape::Plain},
                      ShapeCase{"DashEscapedHeader", "- " + kHeader + "\n", ListShape::Plain},
                      ShapeCase{"HeaderInsideALine", "x " + kHeader + "\n" + kHeader + "x\n", ListShape::Plain},
                      ShapeCase{"NoHeader", "# c\n" + kLine, ListShape::Plain},
                      ShapeCase{"Empty", "", ListShape::Plain}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ScanListShape, LooksNoFurtherThanAboutItsLimit) {
    const std::string far = garbage(200 * 1024) + block(kLine);
    EXPECT_EQ(scanListShape(memoryListSource(far), far.size()), ListShape::ClearSigned);
    EXPECT_EQ(scanListShape(memoryListSource(far), 1000), ListShape::Plain);
    // An endless source is read only that far.
    std::size_t handedOut = 0;
    EXPECT_EQ(scanListShape(endless("x", handedOut), 100000), ListShape::Plain);
    EXPECT_GE(handedOut, 100000u);
    EXPECT_LE(handedOut, 100000u + ListLineSplitter::kMaxLine);
}

TEST(ScanListShape, AnOverLongLineEndingInAHeaderIsNoHeader) {
    // The line is longer than any list line: what ends it is not armor,
    // whether or not its line break comes.
    const std::string longLine(ListLineSplitter::kMaxLine + 1, 'x');
    EXPECT_EQ(scanListShape(pieces({longLine, "  " + kHeader + "\n", "Hash: SHA256\n"}), 1u << 20), ListShape::Plain);
    EXPECT_EQ(scanListShape(pieces({longLine, kHeader}), 1u << 20), ListShape::Plain);
}

TEST(ScanListShape, ALineCutAtTheLimitIsNotTakenForAHeader) {
    // The limit falls just after what would be a header; the line goes on.
    const ListSource cut = pieces({"# c\n", kHeader, "X\n" + kLine});
    EXPECT_EQ(scanListShape(cut, 4 + kHeader.size()), ListShape::Plain);
}

// ---- readListPrelude: a stream read up to the line that tells ----

struct PreludeCase {
    const char* label;
    std::string before;   // lines that tell nothing
    std::string telling;  // the line that tells, with its "\n" if any; empty for none
    std::string after;
    ListShape shape;
    bool ended;  // the source's end was reached to tell
};

void PrintTo(const PreludeCase& c, std::ostream* os) { *os << c.label; }

class PreludeShape : public ::testing::TestWithParam<PreludeCase> {};

TEST_P(PreludeShape, ReadsUpToTheLineThatTellsAndLosesNothing) {
    const PreludeCase& c = GetParam();
    const std::string bytes = c.before + c.telling + c.after;
    const std::size_t told = c.before.size() + c.telling.size();
    for (const std::size_t step : kSteps) {
        SCOPED_TRACE("step " + std::to_string(step));
        const ListSource source = trickle(bytes, step);
        const ListPrelude p = readListPrelude(source, 1u << 20);
        EXPECT_EQ(p.shape, c.shape);
        EXPECT_EQ(p.ended, c.ended);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(bytes.substr(0, p.taken.size()), p.taken) << "taken is the start of the list";
        // Whole lines only: the line that tells ends what is read, to
        // within the read it came in.
        EXPECT_GE(p.taken.size(), told);
        EXPECT_LT(p.taken.size() - told, step);
        // Read again, then the rest: the list as it came.
        EXPECT_EQ(drain(chainedListSource(p.taken, p.ended ? nullptr : source)), bytes);
    }
}

const std::string kSigned = "Hash: SHA256\n\n" + kLine + "-----BEGIN PGP SIGNATURE-----\n\nsig\n";

INSTANTIATE_TEST_SUITE_P(
    Shapes, PreludeShape,
    ::testing::Values(
        PreludeCase{"HeaderAfterCommentsBlanksAndGarbage",
                    "# made by hand\n\n; an SFV comment\nThese are the checksums.\n  \n", kHeader + "\n", kSigned,
                    ListShape::ClearSigned, false},
        PreludeCase{"HeaderWithByteOrderMarkAndCrLf", "", kByteOrderMark + kHeader + "\r\n", kSigned,
                    ListShape::ClearSigned, false},
        PreludeCase{"HeaderWithBlanksAround", "\r\n", " " + kHeader + " \t\n", kSigned, ListShape::ClearSigned, false},
        PreludeCase{"ChecksumLineFirst", "# c\n\ngarbage\n", kLine, block(kLine), ListShape::Plain, false},
        PreludeCase{"SfvLineFirst", "; c\n", "a.bin 352441C2\r\n", block(kLine), ListShape::Plain, false},
        PreludeCase{"TagLineFirst", "", "SHA256 (a.iso) = " + std::string(64, 'b') + "\n", "", ListShape::Plain, false},
        // Past line 1 a byte-order mark is part of the line.
        PreludeCase{"ByteOrderMarkOnALaterHeader", "garbage\n" + kByteOrderMark + kHeader + "\nHash: SHA256\n\n", kLine,
                    "", ListShape::Plain, false},
        PreludeCase{"DashEscapedHeader", "- " + kHeader + "\n", kLine, "", ListShape::Plain, false},
        PreludeCase{"HeaderAsLastLineWithoutLineBreak", "garbage\n", kHeader, "", ListShape::ClearSigned, true},
        PreludeCase{"ChecksumAsLastLineWithoutLineBreak", "\n# c\n", "352441c2  a.bin", "", ListShape::Plain, true},
        PreludeCase{"NothingTells", "# only comments\n\ngarbage\n", "", "", ListShape::Plain, true},
        PreludeCase{"Empty", "", "", "", ListShape::Plain, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Prelude, StopsAboutItsLimitAndKeepsWhatItRead) {
    std::size_t handedOut = 0;
    const ListPrelude p = readListPrelude(endless("garbage\n", handedOut), 100000);
    EXPECT_EQ(p.shape, ListShape::Plain);
    EXPECT_FALSE(p.ended);
    EXPECT_EQ(p.taken.size(), handedOut);
    EXPECT_GE(handedOut, 100000u);
    EXPECT_LE(handedOut, 100000u + ListLineSplitter::kMaxLine);

    // A header beyond it is not looked for, and is read again with the rest.
    const std::string far = garbage(200 * 1024) + block(kLine);
    const ListSource source = memoryListSource(far);
    const ListPrelude q = readListPrelude(source, 1000);
    EXPECT_EQ(q.shape, ListShape::Plain);
    EXPECT_LT(q.taken.size(), far.size() / 2);
    EXPECT_EQ(drain(chainedListSource(q.taken, source)), far);
}

TEST(Prelude, ALineCutAtTheLimitIsNotTakenForAHeader) {
    const std::string rest = "X\n" + kLine;
    const ListSource source = pieces({"# c\n", kHeader, rest});
    const ListPrelude p = readListPrelude(source, 4);
    EXPECT_EQ(p.shape, ListShape::Plain);
    EXPECT_FALSE(p.ended);
    EXPECT_EQ(drain(chainedListSource(p.taken, source)), "# c\n" + kHeader + rest);
}

TEST(Prelude, AReadErrorComesInItsPlaceAfterWhatWasRead) {
    // The error after a whole line, and in the middle of one.
    for (const std::string& read : {std::string("# c\ngarbage\n"), std::string("# c\nunfinish")}) {
        SCOPED_TRACE(read);
        const ListSource source = pieces({read.substr(0, 3), read.substr(3)}, -EIO);
        const ListPrelude p = readListPrelude(source, 1u << 20);
        EXPECT_EQ(p.error, -EIO);
        EXPECT_FALSE(p.ended);
        EXPECT_EQ(p.shape, ListShape::Plain);
        EXPECT_EQ(p.taken, read);
        ChecksumListReader reader(chainedListSource(p.taken, source), p.shape);
        ChecksumListReader::Event e = reader.next();
        if (read.back() == '\n') {
            EXPECT_EQ(e.kind, ChecksumListReader::Kind::Malformed);
            EXPECT_EQ(e.line, 2u);
            e = reader.next();
        }
        EXPECT_EQ(e.kind, ChecksumListReader::Kind::ReadError);
        EXPECT_EQ(e.line, read.back() == '\n' ? 3u : 2u);
        EXPECT_EQ(e.error, EIO);
    }
}

}  // namespace
