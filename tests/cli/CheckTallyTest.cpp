// The rules of checking one list, line by line: what is printed for each
// listed file, the WARNING lines at the end and the exit status. Where the
// tool behaves as coreutils does, each expected text is what sha256sum -c
// (coreutils 9.1) prints for a list of that shape, read with -a sha256 so the
// words are the same; messages are written here with sha256sum's prefix.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CheckTally.h"
#include "cli/Options.h"

using namespace crcsum;

namespace {

// What one line of the list turned out to be.
enum class Met {
    // Goes to checked() with true. It prints an OK line unless --quiet or --status holds it back,
    // and one such line is enough for --ignore-missing to have verified something.
    Ok,           // read, the listed checksum
    // Goes to checked() with false. The status becomes 1 under every flag tried here, and --status
    // hides both the line and the count.
    Mismatch,     // read, another checksum
    // Goes to unreadable() with its last argument true, which is what lets --ignore-missing drop
    // the line, its reason and its count.
    Missing,      // not there
    // Takes the same call with that argument false, so --ignore-missing has no hold on it and the
    // status is still 1.
    Folder,       // there, but cannot be read as a file
    // Needs no name, as the tally is told only the line's number. It is an error for the status
    // under --strict, or when the list has no proper line at all.
    Malformed,    // no checksum line
    // Counts as not checked rather than as a mismatch, yet still makes the status 1.
    Unavailable,  // only an algorithm this system lacks
    // run() does not work this out from the signature; a case must name it for each line whose
    // file would not be read.
    Distrusted,   // not read: the list's signature is BAD
};

struct Line {
    Met met;
    // Has a default so that a line without a name can be written as {Met::Malformed}.
    std::string name = {};
};

// Cases fill these fields by position, so a new field in the middle would shift the values in both
// tables below. The signature stands last with a default because most of the coreutils cases have
// none to give.
struct TallyCase {
    std::string title;
    // They follow -a sha256 on the command line, so a case can choose another algorithm by giving
    // -a again: the SHA-3 cases do this and expect "SHA3" in the message.
    std::vector<std::string> flags;  // besides -c -a sha256
    // Positions count from 1 and are the line numbers that --warn prints.
    std::vector<Line> list;
    // Compared exactly, including the line break that ends each verdict.
    std::string out;  // standard output
    // Holds the reasons in the order of the lines, followed by the closing warnings, each with the
    // program's prefix. --status removes the warnings on mismatched or unread files but not the
    // reason a file could not be read.
    std::string err;  // standard error
    // Either 0 or 1. One OK and one malformed line give 0, and the same list with --strict gives
    // 1.
    int status;
    signature::Trust signature = signature::Trust::None;
};

// GoogleTest uses this to print a parameter, so a failure names the case by its title instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& os, const TallyCase& c) { return os << c.title; }

// The tally returns messages without a program name, so the prefix is added here, where a caller
// would add its own.
constexpr const char* kProgram = "sha256sum: ";

struct Transcript {
    std::string out, err;
    // Starts at a value no case expects, so a status that was never set could not pass for a
    // result.
    int status = -1;
};

// Plays the part of the program around the tally: parses the flags, reports each line's outcome
// through the matching call, then asks for the closing verdict. No listed file is read, since the
// outcomes come straight from the case.
Transcript run(const TallyCase& c) {
    std::vector<std::string> args{"-c", "-a", "sha256"};
    // Placed after the fixed arguments so that a case's own -a comes later and wins.
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    // This name is what messages show, as in "list: 2: improperly formatted SHA256 checksum line";
    // the lines themselves come from the case.
    args.push_back("list");
    const ParsedOptions parsed = parseOptions(args);
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns a Transcript.
    EXPECT_TRUE(parsed.ok) << parsed.error;

    Transcript t;
    // Options and signature are fixed for the tally's whole life, so each case gets a tally of its
    // own and no counts carry over.
    CheckTally tally(parsed.options, "list", c.signature);
    const auto say = [&t](const CheckTally::Said& said) {
        // Errors come without a line break and get one here, while verdict lines bring their own.
        // The test for empty keeps a bare prefix from appearing for lines that have nothing to
        // report.
        if (!said.error.empty()) t.err += kProgram + said.error + "\n";
        t.out += said.line;
    };
    std::size_t number = 0;
    for (const Line& line : c.list) {
        ++number;
        // There is no default branch, so a compiler that checks switches over enums can point out
        // an outcome added to Met but not handled.
        switch (line.met) {
            case Met::Ok: say(tally.checked(line.name, true)); break;
            case Met::Mismatch: say(tally.checked(line.name, false)); break;
            // The reason is passed without the name. The tally puts the name in front and quotes
            // it when needed, so "my file" appears as 'my file' in the message but bare in the
            // verdict.
            case Met::Missing: say(tally.unreadable(line.name, "No such file or directory", true)); break;
            case Met::Folder: say(tally.unreadable(line.name, "Is a directory", false)); break;
            case Met::Malformed: say(tally.malformed(number)); break;
            // The algorithm is fixed to SHA-224 whatever -a says, which is why the expected
            // messages name SHA-224 beside a sha256 command line.
            case Met::Unavailable: say(tally.unavailable(line.name, DigestAlgorithm::Sha224)); break;
            case Met::Distrusted: say(tally.distrusted(line.name)); break;
        }
    }
    // Asked for only after the last line, since the warnings and the status rest on the counts of
    // the whole list.
    const CheckTally::End end = tally.end();
    // The order matters to the comparison: malformed lines first, then unread files, then
    // mismatches, whatever order the list met them in. For example, a list with one of each ends
    // with those three warnings in that order.
    for (const std::string& warning : end.warnings) t.err += kProgram + warning + "\n";
    t.status = end.status;
    return t;
}

// One test body serves both tables below, so a rule shared with coreutils and one of the tool's
// own are checked in the same way.
class Tally : public ::testing::TestWithParam<TallyCase> {};

TEST_P(Tally, SaysAndDecides) {
    const TallyCase& c = GetParam();
    const Transcript t = run(c);
    // The two streams are collected apart, so this does not check how their lines would interleave
    // on a terminal.
    EXPECT_EQ(t.out, c.out);
    EXPECT_EQ(t.err, c.err);
    // With --status a mismatch leaves both streams empty, and this is then the only check that
    // tells it from success.
    EXPECT_EQ(t.status, c.status);
}

// These are std::string so that the tables can join them with +. They serve counts of one; two
// mismatches change the noun, so that case spells out "2 computed checksums".
const std::string kMismatch1 = "sha256sum: WARNING: 1 computed checksum did NOT match\n";
// Stays under --status and --quiet, unlike the verdict and the count, and goes away only with
// --ignore-missing.
const std::string kMissingSaid = "sha256sum: missing: No such file or directory\n";
// Covers a file that is not there and one that cannot be read alike; only the reason printed
// earlier tells them apart.
const std::string kUnread1 = "sha256sum: WARNING: 1 listed file could not be read\n";
// Expected only when the list also has a proper line. If all its lines are malformed, "no properly
// formatted checksum lines found" takes its place, and that message appears even with --status. A
// line whose file is ignored as missing still counts as proper.
const std::string kMalformed1 = "sha256sum: WARNING: 1 line is improperly formatted\n";

// As sha256sum -c says and decides it.
INSTANTIATE_TEST_SUITE_P(
    AsCoreutils, Tally,
    ::testing::Values(
        TallyCase{"all OK", {}, {{Met::Ok, "a"}, {Met::Ok, "b"}}, "a: OK\nb: OK\n", "", 0},
        TallyCase{"all OK, quiet", {"--quiet"}, {{Met::Ok, "a"}, {Met::Ok, "b"}}, "", "", 0},
        TallyCase{"all OK, status", {"--status"}, {{Met::Ok, "a"}, {Met::Ok, "b"}}, "", "", 0},
        TallyCase{"all OK, strict", {"--strict"}, {{Met::Ok, "a"}, {Met::Ok, "b"}}, "a: OK\nb: OK\n", "", 0},
        TallyCase{"one FAILED", {}, {{Met::Ok, "a"}, {Met::Mismatch, "b"}}, "a: OK\nb: FAILED\n", kMismatch1, 1},
        TallyCase{
            "one FAILED, quiet", {"--quiet"}, {{Met::Ok, "a"}, {Met::Mismatch, "b"}}, "b: FAILED\n", kMismatch1, 1},
        TallyCase{"one FAILED, status", {"--status"}, {{Met::Ok, "a"}, {Met::Mismatch, "b"}}, "", "", 1},
        TallyCase{"one FAILED, ignore missing",
                  {"--ignore-missing"},
                  {{Met::Ok, "a"}, {Met::Mismatch, "b"}},
                  "a: OK\nb: FAILED\n",
                  kMismatch1,
                  1},
        TallyCase{"two FAILED",
                  {},
                  {{Met::Ok, "a"}, {Met::Mismatch, "b"}, {Met::Mismatch, "b"}},
                  "a: OK\nb: FAILED\nb: FAILED\n",
                  "sha256sum: WARNING: 2 computed checksums did NOT match\n",
                  1},
        TallyCase{"missing",
                  {},
                  {{Met::Ok, "a"}, {Met::Missing, "missing"}},
                  "a: OK\nmissing: FAILED open or read\n",
                  kMissingSaid + kUnread1,
                  1},
        TallyCase{"missing, quiet",
                  {"--quiet"},
                  {{Met::Ok, "a"}, {Met::Missing, "missing"}},
                  "missing: FAILED open or read\n",
                  kMissingSaid + kUnread1,
                  1},
        // The reason still goes to standard error; only the lines go.
        TallyCase{"missing, status", {"--status"}, {{Met::Ok, "a"}, {Met::Missing, "missing"}}, "", kMissingSaid, 1},
        TallyCase{"missing, strict",
                  {"--strict"},
                  {{Met::Ok, "a"}, {Met::Missing, "missing"}},
                  "a: OK\nmissing: FAILED open or read\n",
                  kMissingSaid + kUnread1,
                  1},
        TallyCase{
            "missing, ignored", {"--ignore-missing"}, {{Met::Ok, "a"}, {Met::Missing, "missing"}}, "a: OK\n", "", 0},
        TallyCase{"missing and FAILED",
                  {},
                  {{Met::Ok, "a"}, {Met::Missing, "missing"}, {Met::Mismatch, "missing2"}},
                  "a: OK\nmissing: FAILED open or read\nmissing2: FAILED\n",
                  kMissingSaid + kUnread1 + kMismatch1,
                  1},
        TallyCase{"missing ignored and FAILED",
                  {"--ignore-missing"},
                  {{Met::Ok, "a"}, {Met::Missing, "missing"}, {Met::Mismatch, "missing2"}},
                  "a: OK\nmissing2: FAILED\n",
                  kMismatch1,
                  1},
        TallyCase{"only missing, ignored",
                  {"--ignore-missing"},
                  {{Met::Missing, "missing"}},
                  "",
                  "sha256sum: list: no file was verified\n",
                  1},
        // --status says nothing of it either.
        TallyCase{
            "only missing, ignored, status", {"--ignore-missing", "--status"}, {{Met::Missing, "missing"}}, "", "", 1},
        TallyCase{"only missing and a bad line, ignored",
                  {"--ignore-missing"},
                  {{Met::Malformed}, {Met::Missing, "missing"}},
                  "",
                  kMalformed1 + "sha256sum: list: no file was verified\n",
                  1},
        // A file that is there but cannot be read is no missing file.
        TallyCase{"unreadable, ignore missing",
                  {"--ignore-missing"},
                  {{Met::Ok, "a"}, {Met::Folder, "dir"}},
                  "a: OK\ndir: FAILED open or read\n",
                  "sha256sum: dir: Is a directory\n" + kUnread1,
                  1},
        TallyCase{"unreadable, status",
                  {"--status"},
                  {{Met::Ok, "a"}, {Met::Folder, "dir"}},
                  "",
                  "sha256sum: dir: Is a directory\n",
                  1},
        // Quoted in the message as coreutils quotes names, as it stands in
        // the line.
        TallyCase{"missing name with a blank",
                  {},
                  {{Met::Missing, "my file"}},
                  "my file: FAILED open or read\n",
                  "sha256sum: 'my file': No such file or directory\n" + kUnread1,
                  1},
        TallyCase{"bad line", {}, {{Met::Ok, "a"}, {Met::Malformed}}, "a: OK\n", kMalformed1, 0},
        TallyCase{"bad line, quiet", {"--quiet"}, {{Met::Ok, "a"}, {Met::Malformed}}, "", kMalformed1, 0},
        TallyCase{"bad line, status", {"--status"}, {{Met::Ok, "a"}, {Met::Malformed}}, "", "", 0},
        TallyCase{"bad line, strict", {"--strict"}, {{Met::Ok, "a"}, {Met::Malformed}}, "a: OK\n", kMalformed1, 1},
        TallyCase{
            "bad line, status and strict", {"--status", "--strict"}, {{Met::Ok, "a"}, {Met::Malformed}}, "", "", 1},
        TallyCase{"bad lines, warn",
                  {"--warn"},
                  {{Met::Ok, "a"}, {Met::Malformed}, {Met::Malformed}},
                  "a: OK\n",
                  "sha256sum: list: 2: improperly formatted SHA256 checksum line\n"
                  "sha256sum: list: 3: improperly formatted SHA256 checksum line\n"
                  "sha256sum: WARNING: 2 lines are improperly formatted\n",
                  0},
        TallyCase{"bad line, missing and FAILED, quiet and warn",
                  {"--quiet", "--warn"},
                  {{Met::Malformed}, {Met::Missing, "missing"}, {Met::Mismatch, "b"}},
                  "missing: FAILED open or read\nb: FAILED\n",
                  "sha256sum: list: 1: improperly formatted SHA256 checksum line\n" + kMissingSaid + kMalformed1 +
                      kUnread1 + kMismatch1,
                  1},
        TallyCase{"no checksum line",
                  {},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1},
        TallyCase{"no checksum line, warn",
                  {"--warn"},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: 1: improperly formatted SHA256 checksum line\n"
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1},
        TallyCase{"no checksum line, status",
                  {"--status"},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1},
        TallyCase{"no checksum line, ignore missing",
                  {"--ignore-missing"},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1},
        TallyCase{"empty list", {}, {}, "", "sha256sum: list: no properly formatted checksum lines found\n", 1}));

// Where coreutils has no such case: signatures and algorithms this system
// lacks.
INSTANTIATE_TEST_SUITE_P(
    OwnRules, Tally,
    ::testing::Values(
        // A BAD signature: nothing is read and nothing passes; a bad line of
        // such a list is not even counted.
        TallyCase{"signature BAD",
                  {"--warn"},
                  {{Met::Distrusted, "a"}, {Met::Malformed}, {Met::Distrusted, "b"}},
                  "a: FAILED (not checked: the list's signature is BAD)\n"
                  "b: FAILED (not checked: the list's signature is BAD)\n",
                  "sha256sum: WARNING: 2 listed files were not checked: the list's signature is BAD\n",
                  1,
                  signature::Trust::Bad},
        TallyCase{"signature BAD, status", {"--status"}, {{Met::Distrusted, "a"}}, "", "", 1, signature::Trust::Bad},
        // Nothing but bad lines under a BAD signature: still no checksum line.
        TallyCase{"signature BAD, only bad lines",
                  {},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1,
                  signature::Trust::Bad},
        TallyCase{"signature BAD, ignore missing",
                  {"--ignore-missing"},
                  {{Met::Distrusted, "a"}},
                  "a: FAILED (not checked: the list's signature is BAD)\n",
                  "sha256sum: WARNING: 1 listed file was not checked: the list's signature is BAD\n",
                  1,
                  signature::Trust::Bad},
        TallyCase{"signature required, good",
                  {"--require-signature"},
                  {{Met::Ok, "a"}},
                  "a: OK\n",
                  "",
                  0,
                  signature::Trust::Good},
        // Any signature but a good one, when one is required: as after a
        // BAD one, nothing is read, each line says why, and a bad line is
        // not counted.
        TallyCase{"signature required, none",
                  {"--require-signature", "--warn"},
                  {{Met::Distrusted, "a"}, {Met::Malformed}},
                  "a: FAILED (not checked: the list has no good signature)\n",
                  "sha256sum: WARNING: 1 listed file was not checked: the list has no good signature\n",
                  1,
                  signature::Trust::None},
        TallyCase{"signature required, key not added",
                  {"--require-signature", "--quiet"},
                  {{Met::Distrusted, "a"}, {Met::Distrusted, "b"}},
                  "a: FAILED (not checked: the list has no good signature)\n"
                  "b: FAILED (not checked: the list has no good signature)\n",
                  "sha256sum: WARNING: 2 listed files were not checked: the list has no good signature\n",
                  1,
                  signature::Trust::KeyNotAdded},
        TallyCase{"signature required, expired, ignore missing",
                  {"--require-signature", "--ignore-missing"},
                  {{Met::Distrusted, "a"}},
                  "a: FAILED (not checked: the list has no good signature)\n",
                  "sha256sum: WARNING: 1 listed file was not checked: the list has no good signature\n",
                  1,
                  signature::Trust::Expired},
        TallyCase{"signature required, revoked, status",
                  {"--require-signature", "--status"},
                  {{Met::Distrusted, "a"}},
                  "",
                  "",
                  1,
                  signature::Trust::Revoked},
        TallyCase{"signature required, cannot be checked, only bad lines",
                  {"--require-signature"},
                  {{Met::Malformed}},
                  "",
                  "sha256sum: list: no properly formatted checksum lines found\n",
                  1,
                  signature::Trust::CannotBeChecked},
        // --warn names SHA-3 lines as coreutils names an algorithm, without
        // its length (b2sum -l 256 says BLAKE2b).
        TallyCase{"SHA3-256 lines, warn",
                  {"-a", "sha3-256", "--warn"},
                  {{Met::Ok, "a"}, {Met::Malformed}},
                  "a: OK\n",
                  "sha256sum: list: 2: improperly formatted SHA3 checksum line\n" + kMalformed1,
                  0},
        TallyCase{"SHA3-512 lines, warn",
                  {"-a", "sha3-512", "--warn"},
                  {{Met::Malformed}, {Met::Ok, "a"}},
                  "a: OK\n",
                  "sha256sum: list: 1: improperly formatted SHA3 checksum line\n" + kMalformed1,
                  0},
        TallyCase{"signature good, not required", {}, {{Met::Ok, "a"}}, "a: OK\n", "", 0, signature::Trust::Good},
        TallyCase{"algorithm not available",
                  {},
                  {{Met::Ok, "a"}, {Met::Unavailable, "x"}, {Met::Unavailable, "y"}},
                  "a: OK\n",
                  "sha256sum: x: SHA-224 is not available on this system\n"
                  "sha256sum: y: SHA-224 is not available on this system\n"
                  "sha256sum: WARNING: 2 listed files were not checked: the digest is not available on this system\n",
                  1},
        TallyCase{"algorithm not available, status",
                  {"--status"},
                  {{Met::Ok, "a"}, {Met::Unavailable, "x"}},
                  "",
                  "sha256sum: x: SHA-224 is not available on this system\n",
                  1}));

// Which lists' files are read at all: not after a BAD signature, nor
// after any but a good one when --require-signature asks for one.
TEST(TallySignature, DistrustsEveryListWithoutTheSignatureAskedFor) {
    using signature::Trust;
    struct Row {
        Trust trust;
        // Without the flag only a BAD signature is distrusted. With it, anything but Good is, so
        // the two columns differ for an expired key and agree for Good and Bad.
        bool plain, required;  // distrusted without and with --require-signature
    };
    const Row rows[] = {
        {Trust::Good, false, false},   {Trust::Bad, true, true},      {Trust::KeyNotAdded, false, true},
        {Trust::Expired, false, true}, {Trust::Revoked, false, true}, {Trust::CannotBeChecked, false, true},
        {Trust::None, false, true},
    };
    // The options are parsed once and reused for each row, since the answer is expected to depend
    // only on the flag and the signature.
    const ParsedOptions plain = parseOptions({"-c", "list"});
    const ParsedOptions required = parseOptions({"-c", "--require-signature", "list"});
    ASSERT_TRUE(plain.ok && required.ok);
    for (const Row& r : rows) {
        // distrusts() is static, so a caller can decide whether to read the files before it has a
        // tally. The cast gives the failure message a printable number for the enum.
        EXPECT_EQ(CheckTally::distrusts(plain.options, r.trust), r.plain) << static_cast<int>(r.trust);
        EXPECT_EQ(CheckTally::distrusts(required.options, r.trust), r.required) << static_cast<int>(r.trust);
    }
}

// A name that needs escaping is written in the verdict line as in a checksum
// line, with a backslash in front.
TEST(TallyNames, VerdictOfANameWithALineBreak) {
    const ParsedOptions parsed = parseOptions({"-c", "list"});
    ASSERT_TRUE(parsed.ok);
    CheckTally tally(parsed.options, "list", signature::Trust::None);
    // The name holds a real line break. The expected text is a backslash, "a", a backslash, "nb:
    // OK", so the verdict stays on one line and the leading backslash marks the name as escaped.
    EXPECT_EQ(tally.checked("a\nb", true).line, "\\a\\nb: OK\n");
    // Without --warn a malformed line gives no message of its own when it is met; it shows only in
    // the closing warning and, with --strict, in the status.
    EXPECT_EQ(tally.malformed(4).error, "");
    // Without -a the lines are CRC-32 lines.
    const ParsedOptions warned = parseOptions({"-c", "--warn", "list"});
    ASSERT_TRUE(warned.ok);
    // A second tally is needed because the options are handed over when it is made.
    CheckTally crc(warned.options, "list", signature::Trust::None);
    EXPECT_EQ(crc.malformed(4).error, "list: 4: improperly formatted CRC32 checksum line");
}

}  // namespace
