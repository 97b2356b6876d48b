/*
 * Hands parseOptions argument vectors, without a program name in front, and compares what comes
 * back. Two tables do the bulk: rows that must parse are compared field by field, and rows that
 * must be refused name a fragment of the expected error. Plain tests cover what the tables cannot
 * say, such as keyrings that add up, quotes that follow the locale and a second parse after a
 * first. The last test compares the parser's own list of long names with the help text and the man
 * page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "cli/Options.h"

using namespace crcsum;

namespace {

// Rows are filled by position, so a new field belongs at the end, with a default, or the existing
// rows shift. A row spells out values up to the last one that differs: {"-cq", "l"} has to give
// Plain, false and {} to reach quiet = true.
struct GoodCase {
    std::vector<std::string> args;
    Mode mode;
    std::vector<std::string> files;
    OutputStyle style = OutputStyle::Plain;
    bool upper = false;
    std::string expected = {};
    bool quiet = false;
    bool status = false;
    bool ignoreMissing = false;
};

// GoogleTest prints a failing row with this and finds it by argument-dependent lookup, so it stays
// in the namespace of GoodCase. The quotes keep an argument with blanks, such as ' x ', readable.
std::ostream& operator<<(std::ostream& os, const GoodCase& c) {
    for (const auto& a : c.args) os << "'" << a << "' ";
    return os;
}

class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, Parse) {
    const GoodCase& c = GetParam();
    const ParsedOptions p = parseOptions(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.mode, c.mode);
    // Rows for help and version leave the rest unstated: the {} for files in {"a", "--version"} is
    // no claim about what becomes of the "a". HelpAndVersionCarryNothingElse looks at other
    // fields.
    if (c.mode == Mode::Help || c.mode == Mode::Version) return;
    EXPECT_EQ(p.options.files, c.files);
    EXPECT_EQ(p.options.style, c.style);
    EXPECT_EQ(p.options.upper, c.upper);
    EXPECT_EQ(p.options.expected, c.expected);
    EXPECT_EQ(p.options.quiet, c.quiet);
    EXPECT_EQ(p.options.status, c.status);
    EXPECT_EQ(p.options.ignoreMissing, c.ignoreMissing);
}

// What the rows pin down: no operand becomes "-"; options may follow operands; after "--"
// everything is an operand; a long name may be cut short (--up, --stat). An option that needs an
// argument takes the next one whatever it looks like, so {"-e", "-c", "f"} expects the text "-c"
// and checks no list. An unknown option after --help is no error.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodOptions,
    ::testing::Values(
        GoodCase{{}, Mode::Sum, {"-"}}, GoodCase{{"a", "b"}, Mode::Sum, {"a", "b"}}, GoodCase{{"-"}, Mode::Sum, {"-"}},
        GoodCase{{"a", "--upper", "b"}, Mode::Sum, {"a", "b"}, OutputStyle::Plain, true},
        GoodCase{{"-u", "a"}, Mode::Sum, {"a"}, OutputStyle::Plain, true},
        GoodCase{{"--up", "a"}, Mode::Sum, {"a"}, OutputStyle::Plain, true},
        GoodCase{{"--sfv", "a"}, Mode::Sum, {"a"}, OutputStyle::Sfv},
        GoodCase{{"--tag", "-u", "a"}, Mode::Sum, {"a"}, OutputStyle::Tag, true},
        GoodCase{{"--", "--tag", "-c"}, Mode::Sum, {"--tag", "-c"}}, GoodCase{{"-c"}, Mode::Check, {"-"}},
        GoodCase{{"--check", "l1", "l2"}, Mode::Check, {"l1", "l2"}}, GoodCase{{"l1", "--check"}, Mode::Check, {"l1"}},
        GoodCase{{"-cq", "l"}, Mode::Check, {"l"}, OutputStyle::Plain, false, {}, true},
        // Of --quiet, --status and --warn the last one counts, as in coreutils.
        GoodCase{{"-qc", "--status", "--ignore-missing", "l"},
                 Mode::Check,
                 {"l"},
                 OutputStyle::Plain,
                 false,
                 {},
                 false,
                 true,
                 true},
        GoodCase{{"-c", "--status", "-q", "l"}, Mode::Check, {"l"}, OutputStyle::Plain, false, {}, true, false},
        GoodCase{{"-c", "--status", "-w", "l"}, Mode::Check, {"l"}},
        GoodCase{{"-c", "-w", "--stat", "l"}, Mode::Check, {"l"}, OutputStyle::Plain, false, {}, false, true},
        GoodCase{{"--expect=352441C2", "f"}, Mode::Expect, {"f"}, OutputStyle::Plain, false, "352441C2"},
        GoodCase{{"--expect", "352441C2", "f"}, Mode::Expect, {"f"}, OutputStyle::Plain, false, "352441C2"},
        GoodCase{{"-e352441C2", "f"}, Mode::Expect, {"f"}, OutputStyle::Plain, false, "352441C2"},
        GoodCase{{"-e", " x ", "f"}, Mode::Expect, {"f"}, OutputStyle::Plain, false, " x "},
        GoodCase{{"--expect="}, Mode::Expect, {"-"}, OutputStyle::Plain, false, ""},
        GoodCase{{"-e", "-c", "f"}, Mode::Expect, {"f"}, OutputStyle::Plain, false, "-c"},
        GoodCase{{"--help", "--bogus"}, Mode::Help, {}}, GoodCase{{"-ch"}, Mode::Help, {}},
        GoodCase{{"a", "--version"}, Mode::Version, {}}));

// The fragment in `says` need not be the whole message, so a row can hold on to the part that
// matters to it.
struct BadCase {
    std::vector<std::string> args;
    std::string says;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c) {
    for (const auto& a : c.args) os << "'" << a << "' ";
    return os;
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithAReason) {
    const BadCase& c = GetParam();
    const ParsedOptions p = parseOptions(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
}

// An unknown option is quoted as typed ('--nosuch=1'), a known one by its full name, so --algo is
// reported as '--algorithm'. In {"-a", "x", "--bogus"} the complaint expected is the one about
// 'x', although an unknown option follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(
        BadCase{{"--bogus", "a"}, "'--bogus'"}, BadCase{{"-x"}, "invalid option -- 'x'"},
        BadCase{{"-cx"}, "invalid option -- 'x'"},
        BadCase{{"--check=yes"}, "option '--check' doesn't allow an argument"},
        BadCase{{"--s", "a"}, "'--s'"},  // --sfv or --status
        BadCase{{"--expect"}, "requires an argument"}, BadCase{{"a", "-e"}, "requires an argument"},
        BadCase{{"--sfv", "--tag", "a"}, "--sfv and --tag"}, BadCase{{"-c", "-e", "00000000"}, "--check and --expect"},
        BadCase{{"-c", "--tag"}, "the --tag option is meaningless when verifying checksums"},
        BadCase{{"-c", "-u"}, "only when printing"}, BadCase{{"-e", "00000000", "--sfv", "f"}, "only when printing"},
        BadCase{{"--quiet", "a"}, "the --quiet option is meaningful only when verifying checksums"},
        BadCase{{"--status", "a"}, "the --status option is meaningful only when verifying checksums"},
        BadCase{{"--ignore-missing"}, "the --ignore-missing option is meaningful only when verifying checksums"},
        BadCase{{"-e", "x", "--warn", "--strict", "f"}, "the --warn option"},
        BadCase{{"-e", "00000000", "a", "b"}, "exactly one file"},
        BadCase{{"-a"}, "option requires an argument -- 'a'"},
        BadCase{{"--algo"}, "option '--algorithm' requires an argument"},
        BadCase{{"-a", "x", "--bogus"}, "invalid argument 'x' for '--algorithm'\nValid arguments are:\n  - 'crc32'\n"},
        BadCase{{"-a", "sha-256", "f"}, "invalid argument 'sha-256' for '--algorithm'"},
        BadCase{{"--algorithm=SHA256", "f"}, "invalid argument 'SHA256'"},
        BadCase{{"-a", "", "f"}, "invalid argument ''"}, BadCase{{"-a", "sha256", "--sfv", "f"}, "CRC-32s only"},
        BadCase{{"--signature=s.sig", "f"}, "only with --check"},
        BadCase{{"--keyring", "k.gpg", "f"}, "only with --check"},
        BadCase{{"-e", "00000000", "--require-signature", "f"}, "only with --check"},
        BadCase{{"-c", "--signature=s.sig", "a", "b"}, "the signature of one list"},
        BadCase{{"-c", "a", "--signature"}, "option '--signature' requires an argument"},
        BadCase{{"-c", "a", "--keyring"}, "option '--keyring' requires an argument"},
        BadCase{{"-c", "--require-signature=yes", "a"}, "option '--require-signature' doesn't allow an argument"},
        BadCase{{"--s", "a"}, "option '--s' is ambiguous; possibilities: '--sfv' '--status' '--strict' '--signature'"},
        BadCase{{"--nosuch=1", "a"}, "unrecognized option '--nosuch=1'"}));

// In a UTF-8 locale cksum's curved quotes.
TEST(Options, AnInvalidAlgorithmIsQuotedAsTheLocaleQuotes) {
    // The quoting style is passed in, so the result does not hang on the locale the test runs in.
    const ParsedOptions p = parseOptions({"-a", "sha2", "f"}, Quotes::Utf8);
    ASSERT_FALSE(p.ok);
    // The message has several lines: the complaint ends at the first line break, and the last
    // algorithm name follows the last one. The second comparison also shows that no line break
    // ends the message, since the piece after it would then be empty.
    EXPECT_EQ(p.error.substr(0, p.error.find('\n')), "invalid argument \u2018sha2\u2019 for \u2018--algorithm\u2019");
    EXPECT_EQ(p.error.substr(p.error.rfind('\n') + 1), "  - \u2018blake2b\u2019");
}

TEST(Options, SignatureOptionsWithCheck) {
    // Mixes the spellings --name=value and --name value. Both keyrings are kept, in the order
    // given, unlike -a, where the last one counts.
    const ParsedOptions p = parseOptions(
        {"-c", "--keyring=a.gpg", "--signature", "SUMS.sign", "--keyring", "b.kbx", "--require-signature", "SUMS"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.signature, std::optional<std::string>("SUMS.sign"));
    EXPECT_EQ(p.options.keyrings, (std::vector<std::string>{"a.gpg", "b.kbx"}));
    EXPECT_TRUE(p.options.requireSignature);
    EXPECT_TRUE(p.options.signatureAsked());
    const ParsedOptions plain = parseOptions({"-c", "SUMS"});
    ASSERT_TRUE(plain.ok);
    EXPECT_FALSE(plain.options.signatureAsked());
    // A signature for the list on standard input.
    const ParsedOptions input = parseOptions({"-c", "--signature=SUMS.sign"});
    ASSERT_TRUE(input.ok) << input.error;
    EXPECT_EQ(input.options.files, std::vector<std::string>{"-"});
}

TEST(Options, AlgorithmNamesTheDigestOrCrc32) {
    struct Row {
        std::vector<std::string> args;
        // nullopt stands for CRC-32, whether by default or asked for by name.
        std::optional<DigestAlgorithm> digest;
    };
    using A = DigestAlgorithm;
    const Row rows[] = {
        {{"f"}, std::nullopt},
        {{"-a", "crc32", "f"}, std::nullopt},
        {{"-a", "sha256", "--sfv", "-a", "crc32", "f"}, std::nullopt},  // the last one counts
        {{"-amd5", "f"}, A::Md5},
        {{"--algorithm=sha1", "f"}, A::Sha1},
        {{"--algo", "sha224", "f"}, A::Sha224},
        {{"-a", "sha256", "--tag", "f"}, A::Sha256},
        {{"-a", "sha384", "f"}, A::Sha384},
        {{"-ua", "sha512", "f"}, A::Sha512},
        {{"-a", "sha3-256", "f"}, A::Sha3_256},
        {{"-a", "sha3-512", "f"}, A::Sha3_512},
        {{"-a", "blake2b", "-c", "l"}, A::Blake2b512},
        {{"-e", "x", "-a", "md5", "f"}, A::Md5},
    };
    for (const Row& r : rows) {
        const ParsedOptions p = parseOptions(r.args);
        ASSERT_TRUE(p.ok) << p.error << " " << r.args.front();
        EXPECT_EQ(p.options.digest, r.digest) << r.args[0] << " " << r.args.back();
        // The one row without -a is recognised by starting with "f". A further row without it has
        // to start with its file too: {"-u", "f"} would be taken for a row that names an
        // algorithm.
        EXPECT_EQ(p.options.algorithmGiven, r.args.front() != "f") << r.args[0];
    }
}

TEST(Options, HelpAndVersionCarryNothingElse) {
    // The first list names its type because the element type is deduced from it; the second can
    // then be bare braces. Both put settings before --help or --version that must not survive it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-cq", "--help"}, {"--status", "-u", "--sfv", "-e", "x", "--version", "f"}}) {
        const ParsedOptions p = parseOptions(args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_FALSE(p.options.quiet || p.options.status || p.options.upper || p.options.ignoreMissing);
        EXPECT_EQ(p.options.style, OutputStyle::Plain);
        EXPECT_EQ(p.options.expected, "");
    }
}

TEST(Options, ASecondParseStartsAfresh) {
    // A check goes first, so that state kept between calls, such as getopt's global position,
    // would show in the second result as a wrong mode or wrong files.
    ASSERT_TRUE(parseOptions({"-c", "list"}).ok);
    const ParsedOptions second = parseOptions({"--tag", "x"});
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.options.mode, Mode::Sum);
    EXPECT_EQ(second.options.files, std::vector<std::string>{"x"});
}

// The help text and the man page name every option the parser knows, and
// the same exit statuses.
TEST(Options, HelpAndManPageDescribeEveryOption) {
    std::ifstream in(VELKO_CRC32SUM_MAN);
    ASSERT_TRUE(in) << VELKO_CRC32SUM_MAN;
    std::ostringstream man;
    man << in.rdbuf();
    const std::string help = kHelp;
    // The names come from the parser, so a new long option fails here until both texts have it.
    for (const std::string& name : longOptionNames()) {
        EXPECT_NE(help.find("--" + name), std::string::npos) << name;
        EXPECT_NE(man.str().find("\\fB\\-\\-" +
                                 [&] {
                                     std::string escaped;
                                     // The man page's source writes a hyphen as \-, so
                                     // ignore-missing is looked for as \fB\-\-ignore\-missing.
                                     for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
                                     return escaped;
                                 }()),
                  std::string::npos)
            << name;
    }
    for (const char* status : {".B 0\n", ".B 1\n"}) EXPECT_NE(man.str().find(status), std::string::npos);
    // The blanks on both sides match a number standing in a column of its own, not a digit inside
    // other text.
    for (const char* status : {"  0  ", "  1  "}) EXPECT_NE(help.find(status), std::string::npos);
    // Every failure exits 1, a usage error too, as in coreutils.
    EXPECT_EQ(man.str().find(".B 2\n"), std::string::npos);
    EXPECT_EQ(help.find("  2  "), std::string::npos);
}

}  // namespace
