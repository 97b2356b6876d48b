// The lines of a list that count: of a clear-signed list its first block's
// signed text alone, of a plain list every line up to a late block; and
// whether what a verifier wrote out as signed is what is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ChecksumList.h"
#include "tests/engine/ArmorText.h"

namespace {

using armor::block;
using armor::kByteOrderMark;
using armor::kEnd;
using armor::kHeader;
using armor::kSignature;

// Every event up to the one that finishes the list, as "line:text" for a
// line and "line:Kind" for the last.
std::vector<std::string> eventsOf(ListText& text) {
    std::vector<std::string> out;
    for (;;) {
        const ListText::Event e = text.next();
        const std::string at = std::to_string(e.line) + ":";
        switch (e.kind) {
            case ListText::Kind::Line: out.push_back(at + std::string(e.text)); continue;
            case ListText::Kind::End: out.push_back(at + "End"); return out;
            case ListText::Kind::TooLong: out.push_back(at + "TooLong"); return out;
            case ListText::Kind::ReadError: out.push_back(at + "ReadError"); return out;
            case ListText::Kind::SignedBlockLate: out.push_back(at + "SignedBlockLate"); return out;
        }
    }
}

struct TextCase {
    const char* label;
    std::string bytes;
    ListShape shape;
    std::vector<std::string> events;
    std::size_t outside = 0;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class CountedLines : public ::testing::TestWithParam<TextCase> {};

TEST_P(CountedLines, AreTheOnesThatCountNumberedFromTheStartOfTheFile) {
    const TextCase& c = GetParam();
    ListText text(memoryListSource(c.bytes), c.shape);
    EXPECT_EQ(eventsOf(text), c.events);
    EXPECT_EQ(text.outsideLines(), c.outside);
}

const ListShape kSigned = ListShape::ClearSigned;
const ListShape kPlain = ListShape::Plain;

INSTANTIATE_TEST_SUITE_P(
    Shapes, CountedLines,
    ::testing::Values(
        // The signature's own lines hold text that must never be read.
        TextCase{"SignedTextOnly", block("one\ntwo\n"), kSigned, {"4:one", "5:two", "10:End"}},
        TextCase{"HeaderLinesUpToTheBlank",
                 kHeader + "\nHash: SHA256\nHash: SHA512\nComment: one\n\ntwo\n" + kSignature + "\nsig\n" + kEnd,
                 kSigned,
                 {"6:two", "10:End"}},
        TextCase{"BlankSignedLinesAreLines", block("\none\n\n"), kSigned, {"4:", "5:one", "6:", "11:End"}},
        TextCase{"DashEscapingUndoneOnce",
                 block("- -one\n- - two\n-three\n- " + kSignature + "\n- " + kEnd + "\n"),
                 kSigned,
                 {"4:-one", "5:- two", "6:-three", "7:" + kSignature, "8:" + kEnd, "13:End"}},
        TextCase{"TrailingBlanksDroppedInTheSignedText",
                 block("one  \t\n\tlead\n- two \n"),
                 kSigned,
                 {"4:one", "5:\tlead", "6:two", "11:End"}},
        // coreutils names may end in blanks: only the line end goes.
        TextCase{"TrailingBlanksKeptInAPlainList",
                 "one \t\ntwo \r\nthree\r\n",
                 kPlain,
                 {"1:one \t", "2:two ", "3:three", "4:End"}},
        TextCase{"CrLf",
                 kHeader + "\r\nHash: SHA256\r\n\r\none\r\n- -two \r\n" + kSignature + "\r\n\r\nsig\r\n" + kEnd +
                     "\r\nafter\r\n",
                 kSigned,
                 {"4:one", "5:-two", "11:End"},
                 1},
        TextCase{"ByteOrderMarkBeforeTheHeader",
                 kByteOrderMark + block(kByteOrderMark + "one\n"),
                 kSigned,
                 {"4:" + kByteOrderMark + "one", "9:End"}},
        // Past line 1 the mark is part of the line: no header, so no block.
        TextCase{"ByteOrderMarkOnALaterLine", "note\n" + kByteOrderMark + block("one\n"), kSigned, {"10:End"}, 7},
        TextCase{"ArmorWithBlanksAround",
                 "  " + kHeader + " \t\nHash: SHA256\n \t\none\n" + kSignature + "  \nsig\n\t" + kEnd + " \nafter\n",
                 kSigned,
                 {"4:one", "9:End"},
                 1},
        TextCase{"LinesBeforeAndAfterAreOutside",
                 "note\n\nearlier line\n" + block("one\n") + "\nlater\n\n",
                 kSigned,
                 {"7:one", "15:End"},
                 3},
        TextCase{"ASecondBlockIsOutside", block("one\n") + block("two\n"), kSigned, {"4:one", "17:End"}, 6},
        // Without the blank line, what comes before the signature is armor
        // header: no signed text, and neither the signature nor what
        // follows it is read.
        TextCase{"NoBlankLineAfterTheHeader",
                 kHeader + "\none\n" + kSignature + "\n\nsig\n" + kEnd + "\nafter\n",
                 kSigned,
                 {"8:End"},
                 1},
        TextCase{"NoSignatureEnd",
                 kHeader + "\nHash: SHA256\n\none\n" + kSignature + "\n\nsig\nnot read\n",
                 kSigned,
                 {"4:one", "9:End"}},
        TextCase{"LastSignedLineWithoutLineBreak",
                 kHeader + "\nHash: SHA256\n\none\ntwo",
                 kSigned,
                 {"4:one", "5:two", "6:End"}},
        TextCase{"PlainUpToALateHeader",
                 "one\n\n  " + kHeader + "\nHash: SHA256\n\ntwo\n",
                 kPlain,
                 {"1:one", "2:", "3:SignedBlockLate"}},
        TextCase{"PlainByteOrderMarkOnLineOneOnly",
                 kByteOrderMark + "one\n" + kByteOrderMark + "two",
                 kPlain,
                 {"1:one", "2:" + kByteOrderMark + "two", "3:End"}},
        TextCase{"PlainMeetsAHeaderOnLineOneAfterAByteOrderMark",
                 kByteOrderMark + block("one\n"),
                 kPlain,
                 {"1:SignedBlockLate"}}),
    [](const auto& info) { return std::string(info.param.label); });

std::string hex(char c) { return std::string(64, c); }

TEST(ClearSignedList, ReadsEntriesAndImproperLinesOfTheSignedTextAlone) {
    const std::string list = "# unsigned preface\n" + hex('e') + "  file.iso\n" +
                             block(hex('a') + "  a.iso\nnot a checksum line\n- " + hex('b') +
                                   "  b.iso\nSHA256 (c.iso) = " + hex('c') + " \t\n") +
                             hex('f') + "  file.iso\n";
    ChecksumListReader reader(memoryListSource(list), ListShape::ClearSigned);
    std::vector<std::string> got;
    for (ChecksumListReader::Event e = reader.next(); e.kind != ChecksumListReader::Kind::End; e = reader.next()) {
        ASSERT_TRUE(e.kind == ChecksumListReader::Kind::Entry || e.kind == ChecksumListReader::Kind::Malformed);
        got.push_back(std::to_string(e.line) + ":" + (e.kind == ChecksumListReader::Kind::Entry ? e.entry.name : "?"));
        if (e.kind == ChecksumListReader::Kind::Entry) {
            EXPECT_EQ(e.entry.digits, hex(e.entry.name[0]));
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"6:a.iso", "7:?", "8:b.iso", "9:c.iso"}));
    EXPECT_EQ(reader.outsideLines(), 3u);
    EXPECT_EQ(outsideWords(reader.outsideLines()), "3 lines outside the signed text were not read");
    EXPECT_EQ(outsideWords(1), "1 line outside the signed text was not read");
    EXPECT_EQ(outsideWords(0), "");
}

TEST(PlainList, StopsWithSignedBlockLateAtTheHeadersLine) {
    const std::string list = "352441c2  a.bin\n# c\n" + block("12345678  b.bin\n");
    ChecksumListReader reader(memoryListSource(list), ListShape::Plain);
    ChecksumListReader::Event e = reader.next();
    ASSERT_EQ(e.kind, ChecksumListReader::Kind::Entry);
    EXPECT_EQ(e.entry.name, "a.bin");
    e = reader.next();
    EXPECT_EQ(e.kind, ChecksumListReader::Kind::SignedBlockLate);
    EXPECT_EQ(e.line, 3u);
    EXPECT_FALSE(e.problem.empty());
}

// ---- readsTheSame ----

// A list as a release page signs it: an unsigned line before the block, a
// signed line with blanks at its end, one dash-escaped (an SFV name that
// starts with "-") and a comment.
const std::string kSignedList =
    hex('0') + "  x.iso\n" +
    block("# release checksums\n" + hex('a') + "  a.iso  \n- -b.bin 352441C2\nSHA256 (c.iso) = " + hex('c') + "\n\n");
// The signed text as a verifier writes it out: escaping undone, trailing
// blanks gone, no line break after the last line.
const std::string kVerified =
    "# release checksums\n" + hex('a') + "  a.iso\n-b.bin 352441C2\nSHA256 (c.iso) = " + hex('c');

struct SameCase {
    const char* label;
    std::string verified;
    bool same;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.label; }

class VerifiedText : public ::testing::TestWithParam<SameCase> {};

TEST_P(VerifiedText, ReadsTheSameOnlyLineForLine) {
    EXPECT_EQ(readsTheSame(GetParam().verified, kSignedList, ListShape::ClearSigned), GetParam().same);
}

// `s` with its first `from` replaced, or every one.
std::string replaced(std::string s, const std::string& from, const std::string& to, bool everyOne = false) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
        s.replace(at, from.size(), to);
        if (!everyOne) break;
    }
    return s;
}

const std::string kLineA = hex('a') + "  a.iso";
const std::string kLineB = "-b.bin 352441C2";

INSTANTIATE_TEST_SUITE_P(
    Shapes, VerifiedText,
    ::testing::Values(
        SameCase{"AsWrittenOut", kVerified, true},
        SameCase{"BlankLinesAddedAndLineBreakAtTheEnd", "\n\n" + replaced(kVerified, "\n", "\n\n\n", true) + "\n\n",
                 true},
        SameCase{"CrLf", replaced(kVerified, "\n", "\r\n", true), true},
        SameCase{"ANameDiffers", replaced(kVerified, "a.iso", "a.isp"), false},
        SameCase{"ADigitDiffers", replaced(kVerified, kLineA, "b" + kLineA.substr(1)), false},
        SameCase{"ATagDiffers", replaced(kVerified, "SHA256 (", "SHA3-256 ("), false},
        SameCase{"ALineRemoved", replaced(kVerified, kLineB + "\n", ""), false},
        SameCase{"ALineAdded", kVerified + "\n" + hex('d') + "  d.iso\n", false},
        SameCase{"ALineAddedInTheMiddle", replaced(kVerified, kLineB, hex('d') + "  d.iso\n" + kLineB), false},
        SameCase{"AnImproperLineAdded", replaced(kVerified, kLineB, "not a checksum\n" + kLineB), false},
        // A comment or a line of prose is read too (a pasted text's label,
        // "SHA-256: ..."), so it must be the signed one word for word.
        SameCase{"ACommentDiffers", replaced(kVerified, "# release", "# other"), false},
        SameCase{"BlanksAtALineEnd", replaced(kVerified, kLineB, kLineB + " \t"), true},
        SameCase{"LinesReordered", replaced(replaced(replaced(kVerified, kLineA, "@"), kLineB, kLineA), "@", kLineB),
                 false},
        SameCase{"DashEscapingLeft", replaced(kVerified, kLineB, "- " + kLineB), false},
        SameCase{"TheUnsignedLineToo", hex('0') + "  x.iso\n" + kVerified, false}, SameCase{"Nothing", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
