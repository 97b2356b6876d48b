#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/TerminalLine.h"
#include "tests/support/TempFile.h"

extern char** environ;

namespace {

struct ToolRun {
    std::string out;
    std::string err;
    int exitCode = -1;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<char*> argvOf(std::vector<std::string>& argv) {
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    return cargv;
}

int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs velko-crc32sum with args, stdin fed from `input`, in folder `cwd`.
ToolRun run(const std::vector<std::string>& args, const std::string& input = "", const std::string& cwd = "") {
    TempPath in, out, err;
    in.write(input);
    std::vector<std::string> argv{VELKO_CRC32SUM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv = argvOf(argv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.path().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    ToolRun r;
    const int rc = posix_spawn(&pid, VELKO_CRC32SUM, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << VELKO_CRC32SUM << ": " << std::strerror(rc);
        return r;
    }
    r.exitCode = waitExit(pid);
    r.out = slurp(out.path());
    r.err = slurp(err.path());
    return r;
}

// CRC-32 bit by bit, independent of the program's tables and kernels.
std::uint32_t bitwiseCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// A folder of files with known checksums, removed afterwards.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        add("abc.txt", "abc");               // 352441c2
        add("digits.txt", "123456789");      // cbf43926
        add("name with spaces.bin", "a");    // e8b7be43
        add("empty", "");                    // 00000000
    }
    void TearDown() override {
        for (auto it = files.rbegin(); it != files.rend(); ++it) ::remove(it->c_str());
    }
    void add(const std::string& name, const std::string& content) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
    }
    void addFolder(const std::string& name) {
        const std::string path = folder.path() + "/" + name;
        ::mkdir(path.c_str(), 0755);
        files.push_back(path);
    }
    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    TempPath folder{TempPath::Kind::Folder};
    std::vector<std::string> files;
};

TEST_F(CliTest, PrintsChecksumTwoSpacesAndName) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"abc.txt"}, "352441c2  abc.txt\n"},
        {{"abc.txt", "digits.txt", "empty"}, "352441c2  abc.txt\ncbf43926  digits.txt\n00000000  empty\n"},
        {{"--upper", "abc.txt", "name with spaces.bin"}, "352441C2  abc.txt\nE8B7BE43  name with spaces.bin\n"},
        {{"--", "abc.txt"}, "352441c2  abc.txt\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args, "", folder.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CliTest, DashReadsStandardInput) {
    struct Case {
        std::string input;
        std::string out;
    };
    const Case cases[] = {{"123456789", "cbf43926  -\n"}, {"", "00000000  -\n"}};
    for (const auto& c : cases) {
        const ToolRun r = run({"-"}, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Standard input and a file of the same bytes agree, also past one read.
    const std::string big(3 << 20, 'z');
    add("big", big);
    const ToolRun viaFile = run({"big"}, "", folder.path());
    const ToolRun viaStdin = run({"-"}, big);
    ASSERT_EQ(viaFile.out, hex8(bitwiseCrc(big)) + "  big\n");
    EXPECT_EQ(viaStdin.out, hex8(bitwiseCrc(big)) + "  -\n");
}

TEST_F(CliTest, ExpectComparesAfterUpperCasing) {
    struct Case {
        std::string hex;
        int exitCode;
    };
    const Case cases[] = {
        {"352441C2", 0}, {"352441c2", 0}, {"352441C2 ", 1}, {" 352441C2", 1}, {"0x352441C2", 1},
        {"352441C3", 1}, {"", 1},         {"352441C", 1},
    };
    for (const auto& c : cases) {
        const ToolRun r = run({"--expect", c.hex, at("abc.txt")});
        EXPECT_EQ(r.exitCode, c.exitCode) << "'" << c.hex << "'";
        EXPECT_EQ(r.out, at("abc.txt") + (c.exitCode == 0 ? ": OK\n" : ": FAILED\n")) << "'" << c.hex << "'";
    }
    const ToolRun missing = run({"--expect", "352441C2", at("missing")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("2 - No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(CliTest, MissingFileIsAnErrorButOtherFilesAreStillDone) {
    const ToolRun r = run({"missing", "abc.txt"}, "", folder.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "352441c2  abc.txt\n");
    EXPECT_NE(r.err.find("missing: 2 - No such file or directory"), std::string::npos) << r.err;

    const ToolRun dir = run({folder.path()});
    EXPECT_EQ(dir.exitCode, 2);
    EXPECT_EQ(dir.out, "");
    EXPECT_NE(dir.err.find("21 - Is a directory"), std::string::npos) << dir.err;
}

// Pipes and /proc files report a size of 0; their bytes still count.
TEST_F(CliTest, FilesWhoseSizeSaysNothingAreReadToTheirEnd) {
    const std::string fifo = at("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    files.push_back(fifo);
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    const Case cases[] = {
        {{fifo}, "352441c2  " + fifo + "\n", 0},
        {{"--expect", "00000000", fifo}, fifo + ": FAILED\n", 1},
    };
    for (const auto& c : cases) {
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "abc"; });
        const ToolRun r = run(c.args);
        writer.join();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    }
    add("fifo.sfv", "fifo 352441C2\n");
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "abc"; });
    const ToolRun listed = run({"-c", at("fifo.sfv")});
    writer.join();
    EXPECT_EQ(listed.out, "fifo: OK\n");

    const std::string proc = slurp("/proc/version");
    ASSERT_FALSE(proc.empty());
    EXPECT_EQ(run({"/proc/version"}).out, hex8(bitwiseCrc(proc)) + "  /proc/version\n");
}

TEST_F(CliTest, VerifiesAnSfvListRelativeToItsFolder) {
    add("good.sfv",
        "; made by hand\r\n"
        "abc.txt 352441C2\r\n"
        "digits.txt\tcbf43926\n"
        "\n"
        "name with spaces.bin   E8B7BE43\n");
    // Run from elsewhere: names resolve against the list's folder.
    const ToolRun ok = run({"-c", at("good.sfv")}, "", "/");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "abc.txt: OK\ndigits.txt: OK\nname with spaces.bin: OK\n");
    EXPECT_EQ(ok.err, "");

    add("mismatch.sfv", "abc.txt 352441C2\ndigits.txt 00000000\n");
    const ToolRun bad = run({"-c", at("mismatch.sfv")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "abc.txt: OK\ndigits.txt: FAILED\n");
    EXPECT_NE(bad.err.find("WARNING: 1 computed checksum did NOT match"), std::string::npos) << bad.err;
}

TEST_F(CliTest, SfvWithAMalformedLineAndAMissingFileReportsBothAndGoesOn) {
    add("broken.sfv",
        "abc.txt 352441C2\n"
        "this line has no checksum\n"
        "gone.txt 12345678\n"
        "digits.txt CBF4392\n"
        "digits.txt CBF43926\n");
    const ToolRun r = run({"-c", at("broken.sfv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "abc.txt: OK\ngone.txt: FAILED open or read\ndigits.txt: OK\n");
    EXPECT_NE(r.err.find("broken.sfv:2: improperly formatted line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("broken.sfv:4: improperly formatted line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gone.txt: 2 - No such file or directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING: 2 lines are improperly formatted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING: 1 listed file could not be read"), std::string::npos) << r.err;

    const ToolRun noList = run({"-c", at("no-such.sfv")});
    EXPECT_EQ(noList.exitCode, 1);
    EXPECT_NE(noList.err.find("2 - No such file or directory"), std::string::npos) << noList.err;
}

// The whole command line, one row per behaviour: arguments, standard input,
// what comes out and how it exits. Runs in a folder holding the files below.
struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int exitCode;
    std::vector<std::string> errHas = {};  // empty: nothing on standard error
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.what; }

class CommandLine : public CliTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        add("-", "123456789");  // a file called "-"
        add("new\nline", "a");
        add("back\\slash", "abc");
        addFolder("sub");
        add("sub/abc.txt", "abc");
        add("own.lst", "352441c2  abc.txt\ncbf43926  digits.txt\n");
        add("tag.lst", "CRC32 (abc.txt) = 352441c2\n\\CRC32 (new\\nline) = e8b7be43\n");
        add("escaped.lst", "\\e8b7be43  new\\nline\n\\352441c2  back\\\\slash\n");
        add("mixed.sfv", "abc.txt 352441C2\ndigits.txt 00000000\nmissing.txt 12345678\n");
        add("dash.sfv", "- CBF43926\n");
        add("bom.sfv", "\xEF\xBB\xBF" "abc.txt 352441C2\r\n");
        add("bom.lst", "\xEF\xBB\xBF" "352441c2  abc.txt\n");
        static const char nulList[] = "abc.txt\0.bak 352441C2\ndigits.txt CBF43926\n";
        add("nul.sfv", std::string(nulList, sizeof nulList - 1));
        add("long.sfv", "abc.txt 352441C2\n" + std::string(70000, 'a') + " 352441C2\ndigits.txt CBF43926\n");
        add("windows.sfv", "sub\\abc.txt 352441C2\n");
        add("comments.sfv", "; nothing but a comment\n\n");
    }
};

TEST_P(CommandLine, Row) {
    const Row& row = GetParam();
    const ToolRun r = run(row.args, row.input, folder.path());
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.exitCode, row.exitCode);
    if (row.errHas.empty()) {
        EXPECT_EQ(r.err, "");
    }
    for (const auto& part : row.errHas) EXPECT_NE(r.err.find(part), std::string::npos) << part << " in\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        // input and operands
        Row{"no file reads standard input", {}, "123456789", "cbf43926  -\n", 0},
        Row{"options after operands", {"abc.txt", "-u"}, "", "352441C2  abc.txt\n", 0},
        Row{"-- ends options", {"--", "-"}, "abc", "352441c2  -\n", 0},
        Row{"a file called - by its path", {"./-"}, "abc", "cbf43926  ./-\n", 0},
        // output styles
        Row{"--sfv", {"--sfv", "abc.txt", "name with spaces.bin"}, "",
            "abc.txt 352441C2\nname with spaces.bin E8B7BE43\n", 0},
        Row{"--tag", {"--tag", "abc.txt", "digits.txt"}, "",
            "CRC32 (abc.txt) = 352441c2\nCRC32 (digits.txt) = cbf43926\n", 0},
        Row{"--tag --upper", {"--tag", "--upper", "abc.txt"}, "", "CRC32 (abc.txt) = 352441C2\n", 0},
        Row{"escaped names", {"new\nline", "back\\slash"}, "", "\\e8b7be43  new\\nline\n\\352441c2  back\\\\slash\n",
            0},
        Row{"escaped names in tags", {"--tag", "new\nline"}, "", "\\CRC32 (new\\nline) = e8b7be43\n", 0},
        Row{"SFV cannot carry a line break", {"--sfv", "new\nline", "abc.txt"}, "", "abc.txt 352441C2\n", 2,
            {"new\\nline: the name cannot be written as an SFV line"}},
        // --expect
        Row{"--expect=value", {"--expect=352441c2", "abc.txt"}, "", "abc.txt: OK\n", 0},
        Row{"-e with its value attached", {"-e352441C3", "abc.txt"}, "", "abc.txt: FAILED\n", 1},
        Row{"--expect on standard input", {"--expect", "CBF43926"}, "123456789", "-: OK\n", 0},
        // checking
        Row{"--check, own format", {"--check", "own.lst"}, "", "abc.txt: OK\ndigits.txt: OK\n", 0},
        Row{"-c, BSD-style", {"-c", "tag.lst"}, "", "abc.txt: OK\n\\new\\nline: OK\n", 0},
        Row{"-c, escaped names", {"-c", "escaped.lst"}, "", "\\new\\nline: OK\n\\back\\\\slash: OK\n", 0},
        Row{"-c, several lists", {"-c", "own.lst", "dash.sfv"}, "", "abc.txt: OK\ndigits.txt: OK\n-: OK\n", 0},
        Row{"-c, list on standard input", {"-c"}, "352441c2  abc.txt\n", "abc.txt: OK\n", 0},
        Row{"-c -, list on standard input", {"-c", "-"}, "abc.txt 00000000\n", "abc.txt: FAILED\n", 1,
            {"WARNING: 1 computed checksum did NOT match"}},
        Row{"an entry - is the file called -", {"-c", "dash.sfv"}, "abc", "-: OK\n", 0},
        Row{"byte-order mark, SFV", {"-c", "bom.sfv"}, "", "abc.txt: OK\n", 0},
        Row{"byte-order mark, own format", {"-c", "bom.lst"}, "", "abc.txt: OK\n", 0},
        Row{"\\ separators tried as /", {"-c", "windows.sfv"}, "", "\\sub\\\\abc.txt: OK\n", 0},
        Row{"a NUL byte in a name", {"-c", "nul.sfv"}, "", "digits.txt: OK\n", 1, {"nul.sfv:1:", "NUL"}},
        Row{"an over-long line stops the list", {"-c", "long.sfv"}, "", "abc.txt: OK\n", 1,
            {"long.sfv:2: line longer than 65536 bytes", "WARNING: 1 line is improperly formatted"}},
        Row{"an endless list", {"-c", "/dev/zero"}, "", "", 1, {"/dev/zero:1: line longer than 65536 bytes"}},
        Row{"a list without entries", {"-c", "comments.sfv"}, "", "", 1,
            {"comments.sfv: no properly formatted checksum lines found"}},
        Row{"a list of nothing but faults", {"-c", "-"}, "rubbish\nmore rubbish\n", "", 1,
            {"standard input:2: improperly formatted line", "no properly formatted checksum lines found"}},
        Row{"a folder as a list", {"-c", "sub"}, "", "", 1, {"sub: 21 - Is a directory"}},
        Row{"mismatch and missing", {"-c", "mixed.sfv"}, "",
            "abc.txt: OK\ndigits.txt: FAILED\nmissing.txt: FAILED open or read\n", 1,
            {"missing.txt: 2 - No such file or directory", "WARNING: 1 listed file could not be read",
             "WARNING: 1 computed checksum did NOT match"}},
        Row{"bundled -cq", {"-cq", "mixed.sfv"}, "", "digits.txt: FAILED\nmissing.txt: FAILED open or read\n", 1,
            {"missing.txt: 2 - No such file or directory"}},
        Row{"--quiet when all match", {"--quiet", "-c", "own.lst"}, "", "", 0},
        Row{"--status", {"-c", "--status", "mixed.sfv"}, "", "", 1, {"missing.txt: 2 - No such file"}},
        Row{"--ignore-missing", {"-c", "--ignore-missing", "--status"}, "abc.txt 352441C2\nnone 12345678\n", "", 0},
        Row{"--ignore-missing, nothing there", {"-c", "--ignore-missing"}, "none 12345678\n", "", 1,
            {"no file was verified"}},
        // usage errors
        Row{"unknown option", {"--bogus", "abc.txt"}, "", "", 2, {"'--bogus'", "--help"}},
        Row{"unknown short option in a bundle", {"-cz", "own.lst"}, "", "", 2, {"invalid option -- 'z'"}},
        Row{"missing value", {"abc.txt", "--expect"}, "", "", 2, {"requires an argument"}},
        Row{"value on a flag", {"--check=own.lst"}, "", "", 2, {"'--check=own.lst'"}},
        Row{"two styles", {"--sfv", "--tag", "abc.txt"}, "", "", 2, {"--sfv and --tag"}},
        Row{"a style when checking", {"-c", "--tag", "own.lst"}, "", "", 2, {"only when printing"}},
        Row{"--quiet when printing", {"--quiet", "abc.txt"}, "", "", 2, {"only with --check"}},
        Row{"--expect with two files", {"-e", "352441C2", "abc.txt", "digits.txt"}, "", "", 2,
            {"exactly one file"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

// What the tool writes, in each style, it checks; a changed file is caught.
TEST_F(CliTest, WhatItWritesItChecks) {
    add("new\nline", "a");
    add("back\\slash", "abc");
    struct Style {
        std::vector<std::string> option;
        std::vector<std::string> names;
    };
    const Style styles[] = {
        {{}, {"abc.txt", "new\nline", "back\\slash", "name with spaces.bin", "empty"}},
        {{"--upper"}, {"abc.txt", "back\\slash", "empty"}},
        {{"--tag"}, {"abc.txt", "new\nline", "back\\slash", "name with spaces.bin"}},
        {{"--sfv"}, {"abc.txt", "back\\slash", "name with spaces.bin", "empty"}},
    };
    for (const auto& s : styles) {
        std::vector<std::string> args = s.option;
        args.insert(args.end(), s.names.begin(), s.names.end());
        const ToolRun written = run(args, "", folder.path());
        ASSERT_EQ(written.exitCode, 0) << written.err;
        add("made.lst", written.out);

        const ToolRun checked = run({"-c", "made.lst"}, "", folder.path());
        EXPECT_EQ(checked.exitCode, 0) << written.out << checked.err;
        std::string expected;
        for (const auto& n : s.names) {
            const bool escape = n.find_first_of("\\\n") != std::string::npos;
            std::string shown;
            for (char c : n) shown += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
            expected += (escape ? "\\" : "") + shown + ": OK\n";
        }
        EXPECT_EQ(checked.out, expected);

        add("abc.txt", "abd");
        const ToolRun changed = run({"-c", "made.lst"}, "", folder.path());
        EXPECT_EQ(changed.exitCode, 1);
        EXPECT_NE(changed.out.find("abc.txt: FAILED\n"), std::string::npos) << changed.out;
        add("abc.txt", "abc");
    }
}

TEST_F(CliTest, HelpVersionAndUsageErrors) {
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velko-crc32sum 1.0.9\n");

    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"--check", "--expect=HEX", "--upper", "--sfv", "--tag", "--quiet", "--status",
                             "--ignore-missing", "Exit status:", "0  every checksum", "1  a checksum did not match",
                             "2  a usage error"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// Standard error as a terminal (a pseudo-terminal), or as a file.
class ProgressRun {
public:
    // Feeds standard input `first`, waits, then `second`, so the run takes
    // longer than a second.
    // With `interrupt`, Ctrl-C arrives instead of `second`; exitCode is then
    // minus the signal that ended the tool.
    static ToolRun slow(bool terminal, const std::string& first, const std::string& second,
                        std::chrono::milliseconds pause, bool interrupt = false) {
        ToolRun r;
        TempPath out, err;
        int feed[2];
        if (::pipe2(feed, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return r;
        }
        int master = -1, slave = -1;
        if (terminal) {
            master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
                ADD_FAILURE() << "no pseudo-terminal";
                return r;
            }
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios raw{};
            ::tcgetattr(slave, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
            winsize ws{};
            ws.ws_col = 60;
            ws.ws_row = 24;
            ::ioctl(slave, TIOCSWINSZ, &ws);
        }
        std::vector<std::string> argv{VELKO_CRC32SUM};
        std::vector<char*> cargv = argvOf(argv);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
        if (terminal)
            posix_spawn_file_actions_adddup2(&actions, slave, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, VELKO_CRC32SUM, &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(feed[0]);
        if (slave >= 0) ::close(slave);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start: " << std::strerror(rc);
            ::close(feed[1]);
            if (master >= 0) ::close(master);
            return r;
        }
        auto feedAll = [&](const std::string& bytes) {
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(feed[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        };
        feedAll(first);
        std::this_thread::sleep_for(pause);
        if (interrupt) {
            feedAll(std::string(1 << 16, 'i'));  // progress is drawn as data arrives
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(pid, SIGINT);
        } else {
            feedAll(second);
        }
        ::close(feed[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
        r.out = slurp(out.path());
        if (terminal) {
            char chunk[4096];
            for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) r.err.append(chunk, static_cast<std::size_t>(n));
            ::close(master);
        } else {
            r.err = slurp(err.path());
        }
        return r;
    }
};

TEST(CliProgress, ShownOnATerminalForALongRunAndErasedNeverWhenRedirected) {
    const std::string first(1 << 20, 'p'), second(1 << 20, 'q');
    const std::string expected = hex8(bitwiseCrc(first + second)) + "  -\n";

    const ToolRun redirected = ProgressRun::slow(false, first, second, std::chrono::milliseconds(1400));
    EXPECT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.out, expected);
    EXPECT_EQ(redirected.err, "") << "no progress when standard error is a file";

    const ToolRun onTerminal = ProgressRun::slow(true, first, second, std::chrono::milliseconds(1400));
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_EQ(onTerminal.out, expected);
    EXPECT_NE(onTerminal.err.find("-: "), std::string::npos) << onTerminal.err;
    EXPECT_NE(onTerminal.err.find("B/s"), std::string::npos) << onTerminal.err;
    EXPECT_EQ(onTerminal.err.find('\n'), std::string::npos) << "one line, redrawn in place";
    const std::string shown = visibleLine(onTerminal.err);
    EXPECT_LT(shown.size(), 60u) << "fits the terminal's width";
    EXPECT_EQ(shown.find_first_not_of(' '), std::string::npos) << "erased at the end: '" << shown << "'";

    // A quick run on a terminal shows nothing at all.
    const ToolRun quick = ProgressRun::slow(true, "abc", "", std::chrono::milliseconds(0));
    EXPECT_EQ(quick.out, "352441c2  -\n");
    EXPECT_EQ(quick.err, "");
}

TEST(CliProgress, CtrlCTakesTheLineAwayAndStopsAsInterrupted) {
    const ToolRun r = ProgressRun::slow(true, std::string(1 << 20, 'p'), "", std::chrono::milliseconds(1200), true);
    EXPECT_EQ(r.exitCode, -SIGINT);
    EXPECT_EQ(r.out, "");
    ASSERT_NE(r.err.find("B/s"), std::string::npos) << "progress was shown: " << r.err;
    const std::size_t erase = r.err.rfind("\r\033[K");
    ASSERT_NE(erase, std::string::npos) << r.err;
    EXPECT_EQ(erase + 4, r.err.size()) << "nothing drawn after the erasure";
}

// A FIFO reports length 0, like the pipe of a shell's <(printf abc): its
// bytes count, not its size.
TEST_F(CliTest, FifoIsCheckedByItsContentNotItsSize) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        std::string verdict;
    };
    const Case cases[] = {
        {{"--expect", "00000000"}, 1, ": FAILED\n"},
        {{"--expect", "352441C2"}, 0, ": OK\n"},
        {{}, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string fifo = at("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Writes "abc" once the tool has opened the FIFO; gives up after a
        // few seconds rather than hang the test.
        std::thread writer([&] {
            for (int tries = 0; tries < 5000; ++tries) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    (void)!::write(fd, "abc", 3);
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::vector<std::string> args = c.options;
        args.push_back(fifo);
        const ToolRun r = run(args);
        writer.join();
        ::unlink(fifo.c_str());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.verdict.empty() ? "352441c2  " + fifo + "\n" : fifo + c.verdict);
    }
}

}  // namespace
