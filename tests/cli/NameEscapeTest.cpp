/*
 * Pins the exact bytes produced when file names are escaped, quoted for messages, or set into
 * checksum and verdict lines. Two parameterized suites feed tables of cases to the escape round
 * trip and to formatLine, while the plain tests cover rejected escapes, quoting and verdict lines.
 * The cases share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "cli/NameEscape.h"

using namespace crcsum;

namespace {

struct EscapeCase {
    std::string name;
    std::string escaped;
};

class NameEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(NameEscape, EscapesAndReadsBackExactly) {
    const EscapeCase& c = GetParam();
    // A name needs escaping exactly when its escaped form differs from it, so each row also fixes
    // the expected answer here.
    EXPECT_EQ(needsEscape(c.name), c.name != c.escaped);
    EXPECT_EQ(escapeName(c.name), c.escaped);
    EXPECT_EQ(unescapeName(c.escaped), c.name);
}

// Backslash, line feed and carriage return are rewritten; tab and UTF-8 bytes pass through. The
// two characters \n in a name become \\n, which keeps them distinct from a real line feed, written
// \n. Backslash, line feed, backslash thus grows from three characters to six.
INSTANTIATE_TEST_SUITE_P(Names, NameEscape,
                         ::testing::Values(EscapeCase{"plain.txt", "plain.txt"}, EscapeCase{"with space", "with space"},
                                           EscapeCase{"a\\b", "a\\\\b"}, EscapeCase{"two\nlines", "two\\nlines"},
                                           EscapeCase{"cr\r", "cr\\r"}, EscapeCase{"\\n", "\\\\n"},
                                           EscapeCase{"\\\n\\", "\\\\\\n\\\\"}, EscapeCase{"tab\there", "tab\there"},
                                           EscapeCase{"caf\xC3\xA9", "caf\xC3\xA9"}));

TEST(NameEscape, RejectsUnknownOrCutEscapes) {
    // A backslash at the end has nothing to complete it, and \t, \x and \0 are not among the
    // accepted escapes, so unescapeName must yield no value instead of passing them through.
    for (const char* bad : {"\\", "a\\", "\\t", "a\\x41", "\\0"}) EXPECT_FALSE(unescapeName(bad)) << bad;
}

// As cksum quotes a refused -a value, in the C locale and in C.UTF-8.
TEST(NameEscape, QuotesAnArgumentAsTheLocaleQuotes) {
    struct Row {
        std::string text, ascii, utf8;
    };
    // Control bytes without a short form become three octal digits: 0x1B is 033. The apostrophe is
    // escaped only in the Ascii column, where it is also the closing quote.
    const Row rows[] = {
        {"sha2", "'sha2'", "\u2018sha2\u2019"},
        {"", "''", "\u2018\u2019"},
        {"it's", "'it\\'s'", "\u2018it's\u2019"},
        {"a\nb\tc\\", "'a\\nb\\tc\\\\'", "\u2018a\\nb\\tc\\\\\u2019"},
        {"\x01\x1b\x7f", "'\\001\\033\\177'", "\u2018\\001\\033\\177\u2019"},
        // Well-formed UTF-8 stands in a UTF-8 locale; a C1 control, a cut or
        // overlong sequence is octal there too.
        {"caf\xC3\xA9", "'caf\\303\\251'", "\u2018caf\xC3\xA9\u2019"},
        {"\xC2\x85", "'\\302\\205'", "\u2018\\302\\205\u2019"},
        {"\xE2\x82", "'\\342\\202'", "\u2018\\342\\202\u2019"},
        {"\xC0\xAF", "'\\300\\257'", "\u2018\\300\\257\u2019"},
        {"\xF0\x9F\x93\x81", "'\\360\\237\\223\\201'", "\u2018\xF0\x9F\x93\x81\u2019"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(localeQuoted(r.text, Quotes::Ascii), r.ascii) << r.text;
        EXPECT_EQ(localeQuoted(r.text, Quotes::Utf8), r.utf8) << r.text;
    }
}

struct LineCase {
    OutputStyle style;
    std::string name;
    // An empty optional means the style must refuse the name.
    std::optional<std::string> line;
};

class FormatLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FormatLine, WritesTheStyleOrRefusesWhatSfvCannotHold) {
    const LineCase& c = GetParam();
    EXPECT_EQ(formatLine(c.style, "352441c2", c.name), c.line);
}

// A leading backslash marks a Plain or Tag line whose name was escaped. Sfv has no such marker: it
// keeps a backslash as it is and refuses line breaks, blanks at either end, a leading semicolon
// and the empty name.
INSTANTIATE_TEST_SUITE_P(Styles, FormatLine,
                         ::testing::Values(LineCase{OutputStyle::Plain, "abc.txt", "352441c2  abc.txt\n"},
                                           LineCase{OutputStyle::Plain, "a\\b\nc", "\\352441c2  a\\\\b\\nc\n"},
                                           LineCase{OutputStyle::Tag, "abc.txt", "CRC32 (abc.txt) = 352441c2\n"},
                                           LineCase{OutputStyle::Tag, "x) = y", "CRC32 (x) = y) = 352441c2\n"},
                                           LineCase{OutputStyle::Tag, "new\nline", "\\CRC32 (new\\nline) = 352441c2\n"},
                                           LineCase{OutputStyle::Sfv, "abc.txt", "abc.txt 352441c2\n"},
                                           LineCase{OutputStyle::Sfv, "dir\\name with space",
                                                    "dir\\name with space 352441c2\n"},
                                           LineCase{OutputStyle::Sfv, "new\nline", std::nullopt},
                                           LineCase{OutputStyle::Sfv, "cr\r", std::nullopt},
                                           LineCase{OutputStyle::Sfv, " lead", std::nullopt},
                                           LineCase{OutputStyle::Sfv, "trail\t", std::nullopt},
                                           LineCase{OutputStyle::Sfv, ";comment", std::nullopt},
                                           LineCase{OutputStyle::Sfv, "", std::nullopt}));

// As coreutils 9.1 quotes names in its messages (sha256sum NAME on a file
// that does not exist shows each of these).
TEST(NameEscape, MessagesQuoteNamesAsCoreutilsDoes) {
    // Position matters for ~ and #, which force quotes only at the front. An apostrophe switches
    // the wrapping to double quotes, and an empty name still shows as a pair of quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"abc.txt", "abc.txt"},
        {"a,b%c+d@e_f-g/h.i", "a,b%c+d@e_f-g/h.i"},
        {"a~", "a~"},
        {"a#", "a#"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"standard input", "'standard input'"},
        {"a:b", "'a:b'"},
        {"a=b", "'a=b'"},
        {"~a", "'~a'"},
        {"#a", "'#a'"},
        {"a$b", "'a$b'"},
        {"a!b", "'a!b'"},
        {"a^b", "'a^b'"},
        {"a'b", "\"a'b\""},
        {"", "''"},
    };
    for (const auto& [name, quoted] : cases) EXPECT_EQ(quoteName(name), quoted) << name;
}

TEST(NameEscape, VerdictLineIsEscapedLikeAChecksumLine) {
    EXPECT_EQ(verdictLine("abc.txt", "OK"), "abc.txt: OK\n");
    EXPECT_EQ(verdictLine("a\nb", "FAILED"), "\\a\\nb: FAILED\n");
}

}  // namespace
