#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/PseudoTerminal.h"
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

// This process's environment with LC_ALL set to `locale` (as it is when
// none is given).
std::vector<std::string> environmentIn(const char* locale) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!locale || std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    if (locale) env.push_back(std::string("LC_ALL=") + locale);
    return env;
}

// Runs `program` (found on PATH unless it holds a "/") with args, stdin fed
// from `input`, in folder `cwd`, with LC_ALL set to `locale` when one is given.
ToolRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                   const std::string& cwd, const char* locale = nullptr) {
    std::vector<std::string> env = environmentIn(locale);
    TempPath in, out, err;
    in.write(input);
    std::vector<std::string> argv{program};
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
    std::vector<char*> cenv = argvOf(env);
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
        return r;
    }
    r.exitCode = waitExit(pid);
    r.out = slurp(out.path());
    r.err = slurp(err.path());
    return r;
}

// Runs velko-crc32sum with args, stdin fed from `input`, in folder `cwd`.
ToolRun run(const std::vector<std::string>& args, const std::string& input = "", const std::string& cwd = "",
            const char* locale = nullptr) {
    return runProgram(VELKO_CRC32SUM, args, input, cwd, locale);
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
        add("abc.txt", "abc");             // 352441c2
        add("digits.txt", "123456789");    // cbf43926
        add("name with spaces.bin", "a");  // e8b7be43
        add("empty", "");                  // 00000000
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
        {"352441C2", 0},   {"352441c2", 0}, {"352441C2 ", 1}, {" 352441C2", 1},
        {"0x352441C2", 1}, {"352441C3", 1}, {"", 1},          {"352441C", 1},
    };
    for (const auto& c : cases) {
        const ToolRun r = run({"--expect", c.hex, at("abc.txt")});
        EXPECT_EQ(r.exitCode, c.exitCode) << "'" << c.hex << "'";
        EXPECT_EQ(r.out, at("abc.txt") + (c.exitCode == 0 ? ": OK\n" : ": FAILED\n")) << "'" << c.hex << "'";
    }
    const ToolRun missing = run({"--expect", "352441C2", at("missing")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("missing: No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(CliTest, MissingFileIsAnErrorButOtherFilesAreStillDone) {
    const ToolRun r = run({"missing", "abc.txt"}, "", folder.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "352441c2  abc.txt\n");
    EXPECT_NE(r.err.find("missing: No such file or directory"), std::string::npos) << r.err;

    const ToolRun dir = run({folder.path()});
    EXPECT_EQ(dir.exitCode, 1);
    EXPECT_EQ(dir.out, "");
    EXPECT_NE(dir.err.find("Is a directory"), std::string::npos) << dir.err;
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
    const ToolRun r = run({"-c", "-w", at("broken.sfv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "abc.txt: OK\ngone.txt: FAILED open or read\ndigits.txt: OK\n");
    EXPECT_NE(r.err.find("broken.sfv: 2: improperly formatted CRC32 checksum line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("broken.sfv: 4: improperly formatted CRC32 checksum line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gone.txt: No such file or directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING: 2 lines are improperly formatted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING: 1 listed file could not be read"), std::string::npos) << r.err;
    // Without --warn the lines are only counted.
    EXPECT_EQ(run({"-c", at("broken.sfv")}).err.find("broken.sfv: 2:"), std::string::npos);

    const ToolRun noList = run({"-c", at("no-such.sfv")});
    EXPECT_EQ(noList.exitCode, 1);
    EXPECT_NE(noList.err.find("No such file or directory"), std::string::npos) << noList.err;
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
        add("bom.sfv",
            "\xEF\xBB\xBF"
            "abc.txt 352441C2\r\n");
        add("bom.lst",
            "\xEF\xBB\xBF"
            "352441c2  abc.txt\n");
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
        Row{"--sfv",
            {"--sfv", "abc.txt", "name with spaces.bin"},
            "",
            "abc.txt 352441C2\nname with spaces.bin E8B7BE43\n",
            0},
        Row{"--tag",
            {"--tag", "abc.txt", "digits.txt"},
            "",
            "CRC32 (abc.txt) = 352441c2\nCRC32 (digits.txt) = cbf43926\n",
            0},
        Row{"--tag --upper", {"--tag", "--upper", "abc.txt"}, "", "CRC32 (abc.txt) = 352441C2\n", 0},
        Row{"escaped names",
            {"new\nline", "back\\slash"},
            "",
            "\\e8b7be43  new\\nline\n\\352441c2  back\\\\slash\n",
            0},
        Row{"escaped names in tags", {"--tag", "new\nline"}, "", "\\CRC32 (new\\nline) = e8b7be43\n", 0},
        Row{"SFV cannot carry a line break",
            {"--sfv", "new\nline", "abc.txt"},
            "",
            "abc.txt 352441C2\n",
            1,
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
        Row{"-c -, list on standard input",
            {"-c", "-"},
            "abc.txt 00000000\n",
            "abc.txt: FAILED\n",
            1,
            {"WARNING: 1 computed checksum did NOT match"}},
        Row{"an entry - is the file called -", {"-c", "dash.sfv"}, "abc", "-: OK\n", 0},
        Row{"byte-order mark, SFV", {"-c", "bom.sfv"}, "", "abc.txt: OK\n", 0},
        Row{"byte-order mark, own format", {"-c", "bom.lst"}, "", "abc.txt: OK\n", 0},
        Row{"\\ separators tried as /", {"-c", "windows.sfv"}, "", "\\sub\\\\abc.txt: OK\n", 0},
        Row{"a NUL byte in a name",
            {"-c", "-w", "nul.sfv"},
            "",
            "digits.txt: OK\n",
            0,
            {"nul.sfv: 1: improperly formatted CRC32 checksum line", "WARNING: 1 line is improperly formatted"}},
        Row{"an improperly formatted line fails with --strict",
            {"-c", "--strict", "nul.sfv"},
            "",
            "digits.txt: OK\n",
            1,
            {"WARNING: 1 line is improperly formatted"}},
        Row{"an over-long line stops the list",
            {"-c", "long.sfv"},
            "",
            "abc.txt: OK\n",
            1,
            {"long.sfv: 2: line longer than 65536 bytes"}},
        Row{"an endless list", {"-c", "/dev/zero"}, "", "", 1, {"/dev/zero: 1: line longer than 65536 bytes"}},
        Row{"a list without entries",
            {"-c", "comments.sfv"},
            "",
            "",
            1,
            {"comments.sfv: no properly formatted checksum lines found"}},
        Row{"a list of nothing but faults",
            {"-c", "--warn", "-"},
            "rubbish\nmore rubbish\n",
            "",
            1,
            {"'standard input': 2: improperly formatted CRC32 checksum line",
             "'standard input': no properly formatted checksum lines found"}},
        Row{"a folder as a list", {"-c", "sub"}, "", "", 1, {"sub: Is a directory"}},
        Row{"mismatch and missing",
            {"-c", "mixed.sfv"},
            "",
            "abc.txt: OK\ndigits.txt: FAILED\nmissing.txt: FAILED open or read\n",
            1,
            {"missing.txt: No such file or directory", "WARNING: 1 listed file could not be read",
             "WARNING: 1 computed checksum did NOT match"}},
        Row{"bundled -cq",
            {"-cq", "mixed.sfv"},
            "",
            "digits.txt: FAILED\nmissing.txt: FAILED open or read\n",
            1,
            {"missing.txt: No such file or directory"}},
        Row{"--quiet when all match", {"--quiet", "-c", "own.lst"}, "", "", 0},
        Row{"--status", {"-c", "--status", "mixed.sfv"}, "", "", 1, {"missing.txt: No such file"}},
        Row{"--ignore-missing", {"-c", "--ignore-missing", "--status"}, "abc.txt 352441C2\nnone 12345678\n", "", 0},
        Row{"--ignore-missing, nothing there",
            {"-c", "--ignore-missing"},
            "none 12345678\n",
            "",
            1,
            {"no file was verified"}},
        // usage errors
        Row{"unknown option", {"--bogus", "abc.txt"}, "", "", 1, {"'--bogus'", "--help"}},
        Row{"unknown short option in a bundle", {"-cy", "own.lst"}, "", "", 1, {"invalid option -- 'y'"}},
        Row{"-z is for printing only",
            {"-cz", "own.lst"},
            "",
            "",
            1,
            {"the --zero option is not supported when verifying checksums"}},
        Row{"missing value", {"abc.txt", "--expect"}, "", "", 1, {"option '--expect' requires an argument"}},
        Row{"value on a flag", {"--check=own.lst"}, "", "", 1, {"option '--check' doesn't allow an argument"}},
        // Usage errors coreutils has no counterpart for: our words, its exit status.
        Row{"two styles", {"--sfv", "--tag", "abc.txt"}, "", "", 1, {"--sfv and --tag", "--help"}},
        Row{"a style when checking", {"-c", "--sfv", "own.lst"}, "", "", 1, {"only when printing"}},
        Row{"--tag when checking", {"-c", "--tag", "own.lst"}, "", "", 1, {"meaningless when verifying checksums"}},
        Row{"--quiet when printing", {"--quiet", "abc.txt"}, "", "", 1, {"meaningful only when verifying checksums"}},
        Row{"--expect with two files", {"-e", "352441C2", "abc.txt", "digits.txt"}, "", "", 1, {"exactly one file"}},
        Row{"-j out of range", {"-j", "0", "abc.txt"}, "", "", 1, {"invalid number of jobs '0'", "--help"}},
        Row{"--dereference without -r", {"-L", "abc.txt"}, "", "", 1, {"only with --recursive", "--help"}},
        Row{"--signature with two lists",
            {"-c", "--signature=s.sig", "own.lst", "tag.lst"},
            "",
            "",
            1,
            {"the signature of one list", "--help"}}),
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
            for (char c : n)
                shown += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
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
                             "--ignore-missing", "--zero", "Exit status:", "0  every checksum",
                             "1  a FILE that could not be read, or a checksum that did not match", "a usage error"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Every failure exits 1, as in coreutils.
    EXPECT_EQ(help.out.find("  2  "), std::string::npos);
}

// Standard error as a terminal (a pseudo-terminal), or as a file.
class ProgressRun {
public:
    // Feeds standard input `first`, waits, then `second`, so the run takes
    // longer than a second.
    // With `interrupt`, Ctrl-C arrives instead of `second`; exitCode is then
    // minus the signal that ended the tool.
    static ToolRun slow(bool terminal, const std::string& first, const std::string& second,
                        std::chrono::milliseconds pause, bool interrupt = false,
                        const std::vector<std::string>& args = {}) {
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
        argv.insert(argv.end(), args.begin(), args.end());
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
            for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
                r.err.append(chunk, static_cast<std::size_t>(n));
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

// Writes `bytes` into a FIFO once a reader has opened it; gives up after a
// few seconds rather than hang the test.
std::thread writeOnceOpened(const std::string& fifo, std::string bytes) {
    return std::thread([fifo, bytes = std::move(bytes)] {
        for (int tries = 0; tries < 5000; ++tries) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, bytes.data(), bytes.size());
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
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
        std::thread writer = writeOnceOpened(fifo, "abc");
        std::vector<std::string> args = c.options;
        args.push_back(fifo);
        const ToolRun r = run(args);
        writer.join();
        ::unlink(fifo.c_str());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.verdict.empty() ? "352441c2  " + fifo + "\n" : fifo + c.verdict);
    }
}

// ---- Digests, side by side with coreutils' md5sum, sha*sum and b2sum ----

// Lines of standard error that are summaries ("WARNING: ..."), without the
// program's name, so two tools' summaries compare.
std::vector<std::string> warnings(const std::string& err) {
    std::vector<std::string> found;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("WARNING: ");
        if (at != std::string::npos) found.push_back(line.substr(at));
    }
    return found;
}

class DigestCliTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        add("back\\slash", "abc");
        add("new\nline", std::string(100000, 'x'));
        add("big.bin", std::string(3 << 20, '\x5a'));
    }
    const std::vector<std::string> names = {"abc.txt",   "digits.txt", "name with spaces.bin", "empty", "back\\slash",
                                            "new\nline", "big.bin"};

    // What the coreutils tool prints for these arguments (in the folder).
    ToolRun coreutils(const std::string& tool, const std::vector<std::string>& args, const std::string& input = "") {
        return runProgram(tool, args, input, folder.path());
    }
    std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) const {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

struct CoreutilsTool {
    const char* algorithm;
    const char* tool;
};

const CoreutilsTool kTools[] = {{"md5", "md5sum"},       {"sha1", "sha1sum"},     {"sha224", "sha224sum"},
                                {"sha256", "sha256sum"}, {"sha384", "sha384sum"}, {"sha512", "sha512sum"},
                                {"blake2b", "b2sum"}};

TEST_F(DigestCliTest, PrintsExactlyWhatTheCoreutilsToolPrints) {
    for (const CoreutilsTool& t : kTools) {
        SCOPED_TRACE(t.tool);
        for (const std::vector<std::string>& style : {std::vector<std::string>{}, {"--tag"}}) {
            const ToolRun theirs = coreutils(t.tool, with(style, names));
            ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
            const ToolRun ours = run(with(with({"-a", t.algorithm}, style), names), "", folder.path());
            EXPECT_EQ(ours.exitCode, 0) << ours.err;
            EXPECT_EQ(ours.out, theirs.out);
            EXPECT_EQ(ours.err, "");
        }
        // Standard input, named "-" as they name it.
        const ToolRun theirs = coreutils(t.tool, {}, "abc\n");
        EXPECT_EQ(run({"--algorithm=" + std::string(t.algorithm)}, "abc\n", folder.path()).out, theirs.out);
        // --upper is ours alone: the same digits in upper case.
        std::string upper = coreutils(t.tool, {"abc.txt"}).out;
        std::transform(upper.begin(), upper.end() - 9, upper.begin(), [](char c) { return std::toupper(c); });
        EXPECT_EQ(run({"-u", "-a", t.algorithm, "abc.txt"}, "", folder.path()).out, upper);
    }
}

// SHA-3 has no coreutils tool here: Python's own implementation gives the
// digits, the lines are written as the other tools write theirs.
TEST_F(DigestCliTest, Sha3LinesCarryPythonsDigests) {
    for (const char* algorithm : {"sha3-256", "sha3-512"}) {
        SCOPED_TRACE(algorithm);
        const std::string py = std::string("import sys, hashlib; ") + "print(hashlib.new('" +
                               (algorithm[5] == '2' ? "sha3_256" : "sha3_512") +
                               "', sys.stdin.buffer.read()).hexdigest(), end='')";
        const ToolRun python = runProgram("python3", {"-c", py}, "123456789", folder.path());
        ASSERT_EQ(python.exitCode, 0) << python.err;
        const std::string tag = algorithm[5] == '2' ? "SHA3-256" : "SHA3-512";
        EXPECT_EQ(run({"-a", algorithm, "digits.txt"}, "", folder.path()).out, python.out + "  digits.txt\n");
        EXPECT_EQ(run({"-a", algorithm, "--tag", "digits.txt"}, "", folder.path()).out,
                  tag + " (digits.txt) = " + python.out + "\n");
    }
}

// The lists each tool writes, checked by that tool and by us: the same lines
// on standard output, the same summaries, the same exit status.
TEST_F(DigestCliTest, ChecksTheirListsAsTheyDo) {
    add("doomed", "will be removed");
    add("changes", "before");
    for (const CoreutilsTool& t : kTools) {
        SCOPED_TRACE(t.tool);
        for (const std::vector<std::string>& style : {std::vector<std::string>{}, {"--tag"}}) {
            const std::string listName = std::string(t.tool) + (style.empty() ? ".list" : ".tag.list");
            // Not "back\\slash": coreutils 9.1 writes its verdict line unescaped, we
            // escape it as every other line that carries that name.
            std::vector<std::string> listed = names;
            std::erase(listed, "back\\slash");
            const ToolRun written = coreutils(t.tool, with(style, with(listed, {"doomed", "changes"})));
            ASSERT_EQ(written.exitCode, 0) << written.err;
            add(listName, written.out);
        }
    }
    ::remove(at("doomed").c_str());
    add("changes", "after");
    add("good.sha256", coreutils("sha256sum", {"abc.txt", "digits.txt", "new\nline"}).out);
    add("good.b2tag", coreutils("b2sum", {"--tag", "abc.txt", "empty"}).out);
    add("only-missing.sha256", coreutils("sha256sum", {"abc.txt"}).out + coreutils("md5sum", {"abc.txt"}).out);

    struct Case {
        const char* tool;
        std::vector<std::string> args;
        std::vector<std::string> ours = {};  // our options before args: an untagged
                                             // BLAKE2b list needs -a, like b2sum's own -c
    };
    std::vector<Case> cases;
    for (const CoreutilsTool& t : kTools) {
        const std::string list = std::string(t.tool) + ".list", tagList = std::string(t.tool) + ".tag.list";
        const std::vector<std::string> a = {"-a", t.algorithm};
        cases.push_back({t.tool, {"-c", list}, a});
        cases.push_back({t.tool, {"-c", tagList}});
        cases.push_back({t.tool, {"-c", "--quiet", list}, a});
        cases.push_back({t.tool, {"-c", "--status", tagList}});
        cases.push_back({t.tool, {"-c", "--ignore-missing", list}, a});
    }
    cases.push_back({"sha256sum", {"-c", "good.sha256"}});
    cases.push_back({"sha256sum", {"-c", "--quiet", "good.sha256"}});
    cases.push_back({"sha256sum", {"-c", "good.sha256", "sha256sum.list"}});
    cases.push_back({"sha512sum", {"-c", "sha512sum.list"}});  // 128 digits without -a: SHA-512
    cases.push_back({"b2sum", {"-c", "good.b2tag"}});
    cases.push_back({"b2sum", {"-c", "b2sum.list"}});  // 128 digits without -a: BLAKE2b once SHA-512 differs
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args[1] + " " + c.args.back());
        const ToolRun theirs = coreutils(c.tool, c.args);
        const ToolRun ours = run(with(c.ours, c.args), "", folder.path());
        EXPECT_EQ(ours.out, theirs.out);
        EXPECT_EQ(ours.exitCode, theirs.exitCode) << ours.err;
        EXPECT_EQ(warnings(ours.err), warnings(theirs.err)) << ours.err << "---\n" << theirs.err;
    }
    // An improperly formatted line is counted, and fails the check only
    // with --strict.
    add("bad.sha256", coreutils("sha256sum", {"abc.txt"}).out + "garbage\n" + coreutils("sha256sum", {"empty"}).out);
    for (const std::vector<std::string>& strictness : {std::vector<std::string>{}, {"--strict"}}) {
        const ToolRun theirs = coreutils("sha256sum", with(with({"-c"}, strictness), {"bad.sha256"}));
        const ToolRun badOurs = run(with(with({"-c"}, strictness), {"bad.sha256"}), "", folder.path());
        EXPECT_EQ(badOurs.out, theirs.out);
        EXPECT_EQ(badOurs.exitCode, theirs.exitCode);
        EXPECT_EQ(warnings(badOurs.err), warnings(theirs.err)) << badOurs.err << "---\n" << theirs.err;
    }
    // The doomed file's error names the file and the system's reason.
    const ToolRun missing = run({"-c", "sha256sum.list"}, "", folder.path());
    EXPECT_NE(missing.err.find("doomed: No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(DigestCliTest, MixedListsChooseTheAlgorithmLineByLine) {
    const std::string sha256 = coreutils("sha256sum", {"abc.txt", "new\nline"}).out;
    const std::string md5 = coreutils("md5sum", {"digits.txt"}).out;
    const std::string b2tag = coreutils("b2sum", {"--tag", "empty", "big.bin"}).out;
    const std::string sha512tag = coreutils("sha512sum", {"--tag", "name with spaces.bin"}).out;
    const std::string sha1 = coreutils("sha1sum", {"back\\slash"}).out;
    const std::string ours = run({"-a", "sha3-512", "--tag", "digits.txt"}, "", folder.path()).out +
                             run({"abc.txt"}, "", folder.path()).out +
                             run({"--tag", "digits.txt"}, "", folder.path()).out;
    add("mixed.list", sha256 + md5 + "\r\n" + b2tag + sha512tag + sha1 + ours + "abc.txt 352441C2\n");
    const ToolRun r = run({"-c", "mixed.list"}, "", folder.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "abc.txt: OK\n\\new\\nline: OK\ndigits.txt: OK\nempty: OK\nbig.bin: OK\nname with spaces.bin: OK\n"
              "\\back\\\\slash: OK\ndigits.txt: OK\nabc.txt: OK\ndigits.txt: OK\nabc.txt: OK\n");
    EXPECT_EQ(r.err, "");

    // One changed digit in each kind of line is caught on that line alone,
    // and bad lines are reported with their numbers.
    std::string broken = sha256 + md5 + b2tag;
    broken[3] = broken[3] == '0' ? '1' : '0';                                  // abc.txt's SHA-256
    broken[broken.size() - 2] = broken[broken.size() - 2] == '0' ? '1' : '0';  // big.bin's BLAKE2b
    broken += "SHA256 (abc.txt) = 0123\n";                                     // too few digits for its tag
    broken += "SHA2 (abc.txt) = " + sha256.substr(0, 64) + "\n";               // no such tag
    broken += sha256.substr(0, 63) + "  abc.txt\n";                            // a length no algorithm has
    add("broken.list", broken);
    const ToolRun b = run({"-c", "-w", "broken.list"}, "", folder.path());
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_EQ(b.out, "abc.txt: FAILED\n\\new\\nline: OK\ndigits.txt: OK\nempty: OK\nbig.bin: FAILED\n");
    for (const char* part : {"broken.list: 6: improperly formatted", "broken.list: 7: improperly formatted",
                             "broken.list: 8: improperly formatted", "WARNING: 3 lines are improperly formatted",
                             "WARNING: 2 computed checksums did NOT match"})
        EXPECT_NE(b.err.find(part), std::string::npos) << part << " in\n" << b.err;
}

TEST_F(DigestCliTest, UntaggedLinesOf64Or128DigitsFollowTheAlgorithmOption) {
    // Untagged SHA3-256 and BLAKE2b lines: without -a they are read as
    // SHA-256 and SHA-512 lines first (as sha256sum and sha512sum would), and
    // as the others of their length when those do not match, so an intact
    // file never fails.
    add("sha3.list", run({"-a", "sha3-256", "abc.txt", "digits.txt"}, "", folder.path()).out);
    add("b2.list", coreutils("b2sum", {"abc.txt"}).out);
    const ToolRun sha3Alone = run({"-c", "sha3.list"}, "", folder.path());
    EXPECT_EQ(sha3Alone.exitCode, 0) << sha3Alone.err;
    EXPECT_EQ(sha3Alone.out, "abc.txt: OK\ndigits.txt: OK\n");
    EXPECT_EQ(run({"-c", "b2.list"}, "", folder.path()).out, "abc.txt: OK\n");
    // A changed file fails whichever algorithm is tried.
    std::string changed = coreutils("b2sum", {"abc.txt"}).out;
    changed[0] = changed[0] == '0' ? '1' : '0';
    add("b2-changed.list", changed);
    EXPECT_EQ(run({"-c", "b2-changed.list"}, "", folder.path()).out, "abc.txt: FAILED\n");
    const ToolRun sha3 = run({"-a", "sha3-256", "-c", "sha3.list"}, "", folder.path());
    EXPECT_EQ(sha3.exitCode, 0) << sha3.err;
    EXPECT_EQ(sha3.out, "abc.txt: OK\ndigits.txt: OK\n");
    const ToolRun b2 = run({"-c", "--algorithm=blake2b", "b2.list"}, "", folder.path());
    EXPECT_EQ(b2.exitCode, 0) << b2.err;
    EXPECT_EQ(b2.out, "abc.txt: OK\n");
    // -a chooses only among algorithms of the line's length: CRC-32 and MD5
    // lines stay what they are.
    add("crc-md5.list", run({"abc.txt"}, "", folder.path()).out + coreutils("md5sum", {"digits.txt"}).out);
    const ToolRun other = run({"-a", "sha3-256", "-c", "crc-md5.list"}, "", folder.path());
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(other.out, "abc.txt: OK\ndigits.txt: OK\n");
    // What we write in every algorithm, the matching coreutils tool checks.
    for (const CoreutilsTool& t : kTools) {
        add("ours.list", run({"-a", t.algorithm, "abc.txt", "new\nline", "empty"}, "", folder.path()).out);
        const ToolRun theirs = coreutils(t.tool, {"-c", "ours.list"});
        EXPECT_EQ(theirs.exitCode, 0) << t.tool << ": " << theirs.err;
        EXPECT_EQ(theirs.out, "abc.txt: OK\n\\new\\nline: OK\nempty: OK\n") << t.tool;
    }
}

// Every list shape people meet, checked by the coreutils tool and by us:
// the same standard output, standard error (program name aside) and exit
// status.
struct ListShape {
    const char* what;
    const char* tool;                 // and its options before the list
    std::vector<std::string> theirs;  // options for the tool
    std::vector<std::string> ours;    // options for us
    std::string list;                 // with $abc, $digits, $empty replaced by the tool's digits
    std::string input = {};           // standard input (the list when it is "-")
    // What we say before coreutils' first word: of a clear-signed list, its
    // signature's verdict (a departure: coreutils checks no signature).
    std::string signatureLine = {};
    // What coreutils is given instead, when we read less of the list: of a
    // clear-signed one, its signed text alone (a departure: coreutils reads
    // the armor and the signature as improperly formatted lines).
    std::string theirList = {};
};

std::ostream& operator<<(std::ostream& os, const ListShape& s) { return os << s.what; }

class ListShapes : public DigestCliTest, public ::testing::WithParamInterface<ListShape> {
protected:
    // The tool's digits of a file in the folder.
    std::string digitsOf(const std::string& tool, const std::string& file) {
        const std::string line = coreutils(tool, {file}).out;
        return line.substr(0, line.find(' '));
    }
    std::string filled(std::string text, const std::string& tool) {
        for (const char* file : {"abc", "digits", "empty"}) {
            const std::string key = std::string("$") + file;
            const std::string name = std::string(file) == "empty" ? "empty" : std::string(file) + ".txt";
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), digitsOf(tool, name));
        }
        return text;
    }
};

// Standard error with the program's name taken out of each line.
std::string withoutProgramName(const std::string& err, const std::string& program) {
    std::string out;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(program + ": ", 0) == 0) line.erase(0, program.size() + 2);
        out += line + "\n";
    }
    return out;
}

TEST_P(ListShapes, AsCoreutilsReadsThem) {
    const ListShape& c = GetParam();
    // The list's digits come from the tool that checks it (cksum: the tool
    // of the list's tags).
    std::string maker = c.tool;
    if (maker == "cksum") maker = c.list.find("BLAKE2b") != std::string::npos ? "b2sum" : "sha256sum";
    addFolder("sub");
    add("sub/abc.txt", "abc");
    const std::string list = filled(c.list, maker);
    const std::string input = c.input.empty() ? "" : filled(c.input, maker);
    std::string listName = "list";
    if (list.find("sub/") != std::string::npos && list.find("$sub") == std::string::npos) listName = "sub/list";
    const std::vector<std::string> operand = {input.empty() ? listName : "-"};
    add(listName, c.theirList.empty() ? list : filled(c.theirList, maker));
    const ToolRun theirs = coreutils(c.tool, with(c.theirs, operand), input);
    add(listName, list);
    const ToolRun ours = run(with(c.ours, operand), input, folder.path());
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_EQ(withoutProgramName(ours.err, "velko-crc32sum"), c.signatureLine + withoutProgramName(theirs.err, c.tool));
    EXPECT_EQ(ours.exitCode, theirs.exitCode);
    ::remove(at(listName).c_str());
}

const std::string kClearSignedTags =
    "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# the release's files\nSHA256 (abc.txt) = $abc\n"
    "SHA256 (digits.txt) = $digits\n-----BEGIN PGP SIGNATURE-----\n\niHUEARYIAB0WIQT4AbCdEfGh\n=x2Yz\n"
    "-----END PGP SIGNATURE-----\n";
// Its signature is no real one: it is said to be damaged, and only the
// signed text is read all the same, as coreutils reads that text alone.
ListShape clearSigned(const char* what, const char* tool, std::vector<std::string> theirs,
                      std::vector<std::string> ours) {
    return ListShape{what,
                     tool,
                     std::move(theirs),
                     std::move(ours),
                     kClearSignedTags,
                     "",
                     "list: the signature cannot be checked: list has a damaged or cut-short signature\n",
                     "# the release's files\nSHA256 (abc.txt) = $abc\nSHA256 (digits.txt) = $digits\n"};
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ListShapes,
    ::testing::Values(
        ListShape{"two blanks", "sha256sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$digits  digits.txt\n"},
        ListShape{"binary mark", "sha256sum", {"-c"}, {"-c"}, "$abc *abc.txt\n$empty *empty\n"},
        ListShape{"one blank", "sha256sum", {"-c"}, {"-c"}, "$abc abc.txt\n$digits digits.txt\n"},
        ListShape{"a tab", "sha256sum", {"-c"}, {"-c"}, "$abc\tabc.txt\n"},
        ListShape{"one blank after two", "sha256sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$digits digits.txt\n"},
        ListShape{"BSD tags", "sha256sum", {"-c"}, {"-c"}, "SHA256 (abc.txt) = $abc\nSHA256 (empty) = $empty\n"},
        ListShape{"OpenSSL tags", "sha256sum", {"-c"}, {"-c"}, "SHA256(abc.txt)= $abc\nSHA256(empty)=$empty\n"},
        ListShape{"comments and empty lines", "sha256sum", {"-c"}, {"-c"}, "# made today\n\n$abc  abc.txt\n\n"},
        ListShape{"CR LF line ends", "sha256sum", {"-c"}, {"-c"}, "$abc  abc.txt\r\n$empty  empty\r\n"},
        clearSigned("clear-signed tags", "sha256sum", {"-c"}, {"-c"}),
        clearSigned("clear-signed tags, cksum", "cksum", {"-c"}, {"-c"}),
        clearSigned("clear-signed tags, --strict", "sha256sum", {"-c", "--strict"}, {"-c", "--strict"}),
        clearSigned("clear-signed tags, --warn", "sha256sum", {"-c", "-w"}, {"-a", "sha256", "-c", "-w"}),
        clearSigned("clear-signed tags, --status", "sha256sum", {"-c", "--status"}, {"-c", "--status"}),
        ListShape{"an indented comment and blanks",
                  "sha256sum",
                  {"-c", "--warn"},
                  {"-a", "sha256", "-c", "--warn"},
                  " # not a comment\n  \n$abc  abc.txt\n"},
        ListShape{"improperly formatted only", "sha256sum", {"-c"}, {"-c"}, "rubbish\n"},
        ListShape{"a mismatch", "sha256sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$abc  digits.txt\n"},
        ListShape{"a missing file", "sha256sum", {"-c"}, {"-c"}, "$abc  gone.txt\n$abc  abc.txt\n"},
        ListShape{"--quiet", "sha256sum", {"-c", "--quiet"}, {"-c", "--quiet"}, "$abc  abc.txt\n$abc  empty\n"},
        ListShape{"--status",
                  "sha256sum",
                  {"-c", "--status"},
                  {"-c", "--status"},
                  "junk\n$abc  abc.txt\n$abc  empty\n$abc  gone.txt\n"},
        ListShape{"--ignore-missing, nothing there",
                  "sha256sum",
                  {"-c", "--ignore-missing"},
                  {"-c", "--ignore-missing"},
                  "$abc  gone.txt\n"},
        ListShape{"--ignore-missing",
                  "sha256sum",
                  {"-c", "--ignore-missing"},
                  {"-c", "--ignore-missing"},
                  "$abc  gone.txt\n$abc  abc.txt\n"},
        ListShape{"a list on standard input, --warn",
                  "sha256sum",
                  {"-c", "-w"},
                  {"-a", "sha256", "-c", "-w"},
                  "",
                  "junk\n$abc  abc.txt\n"},
        ListShape{"names from the current folder", "sha256sum", {"-c"}, {"-c"}, "$abc  sub/abc.txt\n"},
        ListShape{"untagged SHA-512", "sha512sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$empty  empty\n"},
        ListShape{"untagged BLAKE2b without -a", "b2sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$empty  empty\n"},
        ListShape{
            "untagged BLAKE2b, --warn", "b2sum", {"-c", "-w"}, {"-a", "blake2b", "-c", "-w"}, "$abc  abc.txt\nx\n"},
        ListShape{
            "BLAKE2b tags, cksum", "cksum", {"-c"}, {"-c"}, "BLAKE2b (abc.txt) = $abc\nBLAKE2b (empty) = $empty\n"},
        ListShape{"MD5", "md5sum", {"-c"}, {"-c"}, "$abc  abc.txt\n$digits  digits.txt\n"}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Where we read a list otherwise than coreutils 9.1, on purpose; each
// departure is shown side by side with what coreutils does.
TEST_F(DigestCliTest, DeparturesFromCoreutilsAreTheNotedOnes) {
    const std::string abc = coreutils("sha256sum", {"abc.txt"}).out.substr(0, 64);
    addFolder("sub");
    add("sub/abc.txt", "abc");
    // A name relative to the list's folder is found there when nothing is at
    // it from the current folder (as SFV tools find it); coreutils fails.
    add("sub/SUMS", abc + "  abc.txt\n" + abc + "  only-here\n");
    add("sub/only-here", "abc");
    const ToolRun theirs = coreutils("sha256sum", {"-c", "sub/SUMS"});
    EXPECT_EQ(theirs.exitCode, 1);
    EXPECT_EQ(theirs.out, "abc.txt: OK\nonly-here: FAILED open or read\n");
    const ToolRun ours = run({"-c", "sub/SUMS"}, "", folder.path());
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    EXPECT_EQ(ours.out, "abc.txt: OK\nonly-here: OK\n");
    ::remove(at("sub/only-here").c_str());
    ::remove(at("sub/SUMS").c_str());

    // --warn without -a names our default, CRC32; cksum names its own, CRC.
    add("tags", "junk\nSHA256 (abc.txt) = " + abc + "\n");
    EXPECT_NE(coreutils("cksum", {"-c", "-w", "tags"}).err.find("tags: 1: improperly formatted CRC checksum line"),
              std::string::npos);
    EXPECT_NE(
        run({"-c", "-w", "tags"}, "", folder.path()).err.find("tags: 1: improperly formatted CRC32 checksum line"),
        std::string::npos);

    // An untagged 128-digit line that is BLAKE2b: sha512sum fails it, we try
    // BLAKE2b once SHA-512 does not match.
    add("b2", coreutils("b2sum", {"abc.txt"}).out);
    EXPECT_EQ(coreutils("sha512sum", {"-c", "b2"}).out, "abc.txt: FAILED\n");
    EXPECT_EQ(run({"-c", "b2"}, "", folder.path()).out, "abc.txt: OK\n");

    // The way of writing untagged lines ("HASH name" or "HASH  name") is
    // settled per list; coreutils keeps the first list's for every list after.
    add("one", abc + " abc.txt\n");
    add("two", abc + "  abc.txt\n");
    EXPECT_EQ(coreutils("sha256sum", {"-c", "one", "two"}).out, "abc.txt: OK\n abc.txt: FAILED open or read\n");
    EXPECT_EQ(run({"-c", "one", "two"}, "", folder.path()).out, "abc.txt: OK\nabc.txt: OK\n");

    // Of a clear-signed list only the signed text is read, whatever its
    // signature's verdict (this one's is damaged): coreutils also reads the
    // lines around the block, and its armor as improperly formatted lines.
    add("clear", std::string(64, '0') + "  abc.txt\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + abc +
                     "  abc.txt\n-----BEGIN PGP SIGNATURE-----\n\niHUEARYIAB0WIQT4AbCdEfGh\n=x2Yz\n"
                     "-----END PGP SIGNATURE-----\n");
    const ToolRun theirsClear = coreutils("sha256sum", {"-c", "clear"});
    EXPECT_EQ(theirsClear.out, "abc.txt: FAILED\nabc.txt: OK\n");
    EXPECT_EQ(theirsClear.exitCode, 1);
    const ToolRun oursClear = run({"-c", "clear"}, "", folder.path());
    EXPECT_EQ(oursClear.out, "abc.txt: OK\n");
    EXPECT_EQ(oursClear.err,
              "velko-crc32sum: clear: the signature cannot be checked: clear has a damaged or cut-short signature\n"
              "velko-crc32sum: clear: 1 line outside the signed text was not read\n");
    EXPECT_EQ(oursClear.exitCode, 0);

    // The tags newer coreutils writes (cksum -a sha2 -l 384 --tag, -a sha3):
    // coreutils 9.1 knows none of them, we read each as the algorithm it
    // names, OpenSSL's form too.
    const auto digits = [&](const ToolRun& made) { return made.out.substr(0, made.out.find(' ')); };
    const std::string newer[][2] = {
        {"SHA2-224", digits(coreutils("sha224sum", {"abc.txt"}))},
        {"SHA2-256", abc},
        {"SHA2-384", digits(coreutils("sha384sum", {"abc.txt"}))},
        {"SHA2-512", digits(coreutils("sha512sum", {"abc.txt"}))},
        {"SHA3-256", digits(run({"-a", "sha3-256", "abc.txt"}, "", folder.path()))},
        {"SHA3-512", digits(run({"-a", "sha3-512", "abc.txt"}, "", folder.path()))},
    };
    for (const auto& [tag, hex] : newer) {
        for (const std::string& line : {tag + " (abc.txt) = " + hex + "\n", tag + "(abc.txt)= " + hex + "\n"}) {
            add("newer", line);
            const ToolRun theirsNewer = coreutils("cksum", {"-c", "newer"});
            EXPECT_EQ(theirsNewer.exitCode, 1) << line;
            EXPECT_EQ(theirsNewer.err, "cksum: newer: no properly formatted checksum lines found\n") << line;
            const ToolRun oursNewer = run({"-c", "newer"}, "", folder.path());
            EXPECT_EQ(oursNewer.out, "abc.txt: OK\n") << line;
            EXPECT_EQ(oursNewer.err, "") << line;
            EXPECT_EQ(oursNewer.exitCode, 0) << line;
        }
    }
    // b2sum reads BLAKE2b of any length (-l 256): here only BLAKE2b-512 is
    // computed, so another length's line is improperly formatted.
    add("b2-256", coreutils("b2sum", {"-l", "256", "--tag", "abc.txt"}).out);
    EXPECT_EQ(coreutils("b2sum", {"-c", "b2-256"}).out, "abc.txt: OK\n");
    const ToolRun short256 = run({"-c", "b2-256"}, "", folder.path());
    EXPECT_EQ(short256.err, "velko-crc32sum: b2-256: no properly formatted checksum lines found\n");
    EXPECT_EQ(short256.exitCode, 1);

    // A line without a name is improperly formatted here; coreutils tries to
    // open a file with no name.
    add("noname", "SHA256 () = " + abc + "\n" + abc + "  abc.txt\n");
    EXPECT_EQ(coreutils("sha256sum", {"-c", "noname"}).exitCode, 1);
    const ToolRun noName = run({"-c", "noname"}, "", folder.path());
    EXPECT_EQ(noName.exitCode, 0);
    EXPECT_NE(noName.err.find("WARNING: 1 line is improperly formatted"), std::string::npos) << noName.err;
}

// What coreutils 9.1 says and how it exits where its own checksum tests
// found us saying otherwise: usage errors, the last of --status, --warn and
// --quiet, and --status with nothing verified. Its words are written in, and
// compared with the installed tool's too; "PROG: " is the program's name.
struct AsCoreutils91 {
    const char* what;
    const char* tool;               // sha256sum, or cksum for -a
    std::vector<std::string> args;  // for both; "sums" and "gone.sums" are lists
    std::string err;                // coreutils 9.1's standard error
    std::string out = {};
    int exitCode = 1;
    std::vector<std::string> ours = {};  // our options before args (-a sha256: the lines it names)
    std::string ourErr = {};             // where ours differs by the names it knows (-a's values), else err
    const char* locale = "C";
};

std::ostream& operator<<(std::ostream& os, const AsCoreutils91& c) { return os << c.what; }

class Coreutils91 : public DigestCliTest, public ::testing::WithParamInterface<AsCoreutils91> {
protected:
    void SetUp() override {
        DigestCliTest::SetUp();
        const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // of "abc"
        add("sums", abc + "  abc.txt\njunk\n" + abc + "  gone\n");
        add("gone.sums", abc + "  gone\n");
    }
};

std::string named(std::string text, const std::string& program) {
    for (std::size_t at; (at = text.find("PROG")) != std::string::npos;) text.replace(at, 4, program);
    return text;
}

bool installed(const std::string& tool) {
    return runProgram("sh", {"-c", "command -v \"$0\" >/dev/null", tool}, "", "").exitCode == 0;
}

TEST_P(Coreutils91, SaysWhatItSays) {
    const AsCoreutils91& c = GetParam();
    if (installed(c.tool)) {
        const ToolRun theirs = runProgram(c.tool, c.args, "", folder.path(), c.locale);
        EXPECT_EQ(theirs.err, named(c.err, c.tool)) << "coreutils here is not 9.1's?";
        EXPECT_EQ(theirs.out, c.out);
        EXPECT_EQ(theirs.exitCode, c.exitCode);
    }
    const ToolRun ours = run(with(c.ours, c.args), "", folder.path(), c.locale);
    EXPECT_EQ(ours.err, named(c.ourErr.empty() ? c.err : c.ourErr, "velko-crc32sum"));
    EXPECT_EQ(ours.out, c.out);
    EXPECT_EQ(ours.exitCode, c.exitCode);
}

const std::string kTry = "Try 'PROG --help' for more information.\n";
std::string onlyWhenVerifying(const std::string& option) {
    return "PROG: the --" + option + " option is meaningful only when verifying checksums\n" + kTry;
}
// cksum's refusal of an -a value, its valid ones or ours listed, quoted as
// the locale quotes.
std::string invalidAlgorithm(const std::string& given, const std::vector<std::string>& valid, bool utf8 = false) {
    const auto q = [&](const std::string& t) { return utf8 ? "\u2018" + t + "\u2019" : "'" + t + "'"; };
    std::string err = "PROG: invalid argument " + q(given) + " for " + q("--algorithm") + "\nValid arguments are:\n";
    for (const std::string& v : valid) err += "  - " + q(v) + "\n";
    return err + kTry;
}
const std::vector<std::string> kCksumAlgorithms = {"bsd",    "sysv",   "crc",    "md5",     "sha1", "sha224",
                                                   "sha256", "sha384", "sha512", "blake2b", "sm3"};
const std::vector<std::string> kOurAlgorithms = {"crc32",  "md5",    "sha1",     "sha224",   "sha256",
                                                 "sha384", "sha512", "sha3-256", "sha3-512", "blake2b"};
// An -a value cksum refuses (shown as it quotes it): its valid values
// listed, or ours.
AsCoreutils91 refusedAlgorithm(const char* what, std::vector<std::string> args, const std::string& shown,
                               bool utf8 = false) {
    return {what,
            "cksum",
            std::move(args),
            invalidAlgorithm(shown, kCksumAlgorithms, utf8),
            "",
            1,
            {},
            invalidAlgorithm(shown, kOurAlgorithms, utf8),
            utf8 ? "C.UTF-8" : "C"};
}
const std::string kOkAndGone = "abc.txt: OK\ngone: FAILED open or read\n";
const std::string kGoneSaid = "PROG: gone: No such file or directory\n";
const std::string kSummaries =
    "PROG: WARNING: 1 line is improperly formatted\nPROG: WARNING: 1 listed file could not be read\n";
const std::string kJunkNamed = "PROG: sums: 2: improperly formatted SHA256 checksum line\n";
const std::vector<std::string> kSha256 = {"-a", "sha256"};

INSTANTIATE_TEST_SUITE_P(
    Table, Coreutils91,
    ::testing::Values(
        // usage errors
        AsCoreutils91{
            "an unknown option", "sha256sum", {"--nosuch", "abc.txt"}, "PROG: unrecognized option '--nosuch'\n" + kTry},
        AsCoreutils91{"an unknown option with a value",
                      "sha256sum",
                      {"abc.txt", "--nosuch=3"},
                      "PROG: unrecognized option '--nosuch=3'\n" + kTry},
        AsCoreutils91{"an ambiguous option",
                      "sha256sum",
                      {"--st", "abc.txt"},
                      "PROG: option '--st' is ambiguous; possibilities: '--status' '--strict'\n" + kTry},
        AsCoreutils91{"a value for a flag",
                      "sha256sum",
                      {"--check=sums"},
                      "PROG: option '--check' doesn't allow an argument\n" + kTry},
        AsCoreutils91{"an unknown short option in a bundle",
                      "sha256sum",
                      {"-cy", "sums"},
                      "PROG: invalid option -- 'y'\n" + kTry},
        AsCoreutils91{"--ignore-missing without -c",
                      "sha256sum",
                      {"--ignore-missing", "abc.txt"},
                      onlyWhenVerifying("ignore-missing")},
        AsCoreutils91{"--quiet without -c", "sha256sum", {"--quiet", "abc.txt"}, onlyWhenVerifying("quiet")},
        AsCoreutils91{"--status without -c", "sha256sum", {"abc.txt", "--status"}, onlyWhenVerifying("status")},
        AsCoreutils91{"--strict without -c", "sha256sum", {"--strict", "abc.txt"}, onlyWhenVerifying("strict")},
        AsCoreutils91{"-w without -c", "sha256sum", {"-w", "abc.txt"}, onlyWhenVerifying("warn")},
        AsCoreutils91{"the last of --warn and --quiet is named",
                      "sha256sum",
                      {"--warn", "--quiet", "abc.txt"},
                      onlyWhenVerifying("quiet")},
        AsCoreutils91{"--ignore-missing is named first",
                      "sha256sum",
                      {"--quiet", "--strict", "--ignore-missing", "--status", "--warn", "abc.txt"},
                      onlyWhenVerifying("ignore-missing")},
        AsCoreutils91{"--warn is named before --strict",
                      "sha256sum",
                      {"--strict", "--warn", "abc.txt"},
                      onlyWhenVerifying("warn")},
        AsCoreutils91{"--tag with -c",
                      "sha256sum",
                      {"--tag", "-c", "sums"},
                      "PROG: the --tag option is meaningless when verifying checksums\n" + kTry},
        AsCoreutils91{"--zero is named before --tag",
                      "sha256sum",
                      {"-c", "-z", "--tag", "sums"},
                      "PROG: the --zero option is not supported when verifying checksums\n" + kTry},
        AsCoreutils91{
            "-a without a value", "cksum", {"abc.txt", "-a"}, "PROG: option requires an argument -- 'a'\n" + kTry},
        AsCoreutils91{"--algorithm without a value, shortened",
                      "cksum",
                      {"abc.txt", "--algo"},
                      "PROG: option '--algorithm' requires an argument\n" + kTry},
        refusedAlgorithm("an unknown -a value", {"-a", "nosuch", "abc.txt"}, "nosuch"),
        refusedAlgorithm("an unknown -a value in a UTF-8 locale", {"-a", "nosuch", "abc.txt"}, "nosuch", true),
        refusedAlgorithm("an -a value escaped as the locale quotes", {"-a", "it's\t\\", "abc.txt"}, "it\\'s\\t\\\\"),
        refusedAlgorithm("an -a value escaped in a UTF-8 locale", {"-a", "\u00e9\x01\xff'", "abc.txt"},
                         "\u00e9\\001\\377'", true),
        refusedAlgorithm("an unknown -a value before an unknown option", {"-a", "sha", "--nosuch"}, "sha"),
        // the last of --status, --warn and --quiet counts
        AsCoreutils91{"--warn then --quiet",
                      "sha256sum",
                      {"-c", "--warn", "--quiet", "sums"},
                      kGoneSaid + kSummaries,
                      "gone: FAILED open or read\n",
                      1,
                      kSha256},
        AsCoreutils91{"--quiet then --warn",
                      "sha256sum",
                      {"-c", "--quiet", "--warn", "sums"},
                      kJunkNamed + kGoneSaid + kSummaries,
                      kOkAndGone,
                      1,
                      kSha256},
        AsCoreutils91{"--status then --warn",
                      "sha256sum",
                      {"-c", "--status", "-w", "sums"},
                      kJunkNamed + kGoneSaid + kSummaries,
                      kOkAndGone,
                      1,
                      kSha256},
        AsCoreutils91{
            "--warn then --status", "sha256sum", {"-c", "--warn", "--status", "sums"}, kGoneSaid, "", 1, kSha256},
        AsCoreutils91{"--status then --quiet",
                      "sha256sum",
                      {"-c", "--status", "--quiet", "sums"},
                      kGoneSaid + kSummaries,
                      "gone: FAILED open or read\n",
                      1,
                      kSha256},
        // nothing verified
        AsCoreutils91{"--status, --ignore-missing, nothing there",
                      "sha256sum",
                      {"-c", "--status", "--ignore-missing", "gone.sums"},
                      "",
                      "",
                      1}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// An untagged 64- or 128-digit line for something that is there only once
// (a FIFO, /dev/null): every algorithm of that length is computed in its
// one read, so a SHA3 or BLAKE2b line is OK, and a wrong one FAILED.
TEST_F(DigestCliTest, WhatCannotBeReadAgainIsCheckedByEveryCandidateInItsOneRead) {
    const auto python = [&](const char* algorithm, const std::string& bytes) {
        const std::string py = std::string("import sys, hashlib; print(hashlib.new('") + algorithm +
                               "', sys.stdin.buffer.read()).hexdigest(), end='')";
        return runProgram("python3", {"-c", py}, bytes, folder.path()).out;
    };
    for (const char* algorithm : {"sha3_256", "sha3_512", "blake2b"}) {
        SCOPED_TRACE(algorithm);
        const std::string empty = python(algorithm, ""), abc = python(algorithm, "abc");
        std::string wrong = empty;
        wrong.back() = wrong.back() == '0' ? '1' : '0';
        add("devnull.list", empty + "  /dev/null\n" + wrong + "  /dev/null\n");
        ToolRun r = run({"-c", "devnull.list"}, "", folder.path());
        EXPECT_EQ(r.out, "/dev/null: OK\n/dev/null: FAILED\n") << r.err;
        EXPECT_EQ(r.exitCode, 1);

        // A writer already waiting on the FIFO, as a producer started before
        // the check waits: nothing may open the FIFO only to look at it, or
        // the writer's bytes would go with that look.
        const std::string fifo = at("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // (A look that closed the FIFO again would leave the write with no
        // reader: it fails here rather than end the test program.)
        const auto sigpipe = std::signal(SIGPIPE, SIG_IGN);
        bool written = false;
        std::thread writer([&fifo, &written] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            written = ::write(fd, "abc", 3) == 3;
            ::close(fd);
        });
        add("fifo.list", abc + "  fifo\n");
        r = runProgram("timeout", {"10", VELKO_CRC32SUM, "-c", "fifo.list"}, "", folder.path());
        // A writer still waiting (the check never opened the FIFO) is let go.
        if (const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
        writer.join();
        std::signal(SIGPIPE, sigpipe);
        ::unlink(fifo.c_str());
        EXPECT_TRUE(written) << "the writer's bytes found no reader";
        EXPECT_EQ(r.out, "fifo: OK\n") << r.err;
        EXPECT_EQ(r.exitCode, 0);
    }
}

// A list is read as clear-signed when it holds a clear-signed block: a file
// is looked through for one first, and then only its signed text is read;
// a pipe is read up to the line that tells, and a block that comes after
// checksum lines were answered stops it, in words.
TEST_F(DigestCliTest, AClearSignedBlockAfterChecksumLinesStopsAPipedList) {
    const std::string abc = coreutils("sha256sum", {"abc.txt"}).out.substr(0, 64);
    const std::string list = abc + "  abc.txt\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + abc +
                             "  digits.txt\n-----BEGIN PGP SIGNATURE-----\n\nxx\n-----END PGP SIGNATURE-----\n";
    add("late", list);
    const std::string damaged =
        "velko-crc32sum: SIGNED: the signature cannot be checked: NAME has a damaged or cut-short signature\n";
    const auto said = [&](const std::string& shown, const std::string& name) {
        std::string words = damaged;
        words.replace(words.find("SIGNED"), 6, shown);
        words.replace(words.find("NAME"), 4, name);
        return words + "velko-crc32sum: " + shown + ": 1 line outside the signed text was not read\n";
    };
    // The file, named or on standard input: only the signed line, which
    // does not match digits.txt.
    ToolRun r = run({"-c", "late"}, "", folder.path());
    EXPECT_EQ(r.out, "digits.txt: FAILED\n");
    EXPECT_EQ(r.err, said("late", "late") + "velko-crc32sum: WARNING: 1 computed checksum did NOT match\n");
    EXPECT_EQ(r.exitCode, 1);
    r = run({"-c", "-"}, list, folder.path());
    EXPECT_EQ(r.out, "digits.txt: FAILED\n");
    EXPECT_EQ(r.err, said("'standard input'", "standard input") +
                         "velko-crc32sum: WARNING: 1 computed checksum did NOT match\n");

    // Through a pipe: the first line was answered before the block showed.
    r = runProgram("sh", {"-c", "cat late | \"$0\" -c -", VELKO_CRC32SUM}, "", folder.path());
    EXPECT_EQ(r.out, "abc.txt: OK\n");
    EXPECT_EQ(r.err,
              "velko-crc32sum: 'standard input': 2: a clear-signed block begins here, after lines that are not "
              "signed; the rest of the list is not read (name the list as a file to check only its signed part)\n");
    EXPECT_EQ(r.exitCode, 1);

    // A block that comes first in a pipe is read as a file's would be, its
    // comments before it passed over.
    r = runProgram("sh", {"-c", "{ echo '# sums'; sed 1d late; } | \"$0\" -c -", VELKO_CRC32SUM}, "", folder.path());
    EXPECT_EQ(r.out, "digits.txt: FAILED\n");
    EXPECT_EQ(r.err.find("a clear-signed block begins here"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 line outside the signed text was not read"), std::string::npos) << r.err;
}

TEST_F(DigestCliTest, ExpectTakesADigestOfAnyLength) {
    auto digits = [&](const char* tool) {
        return coreutils(tool, {"abc.txt"}).out.substr(0, coreutils(tool, {"abc.txt"}).out.find(' '));
    };
    for (const CoreutilsTool& t : kTools) {
        SCOPED_TRACE(t.tool);
        const std::string hex = digits(t.tool);
        std::string upper = hex;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string changed = hex;
        changed.back() = changed.back() == '0' ? '1' : '0';
        struct Case {
            std::vector<std::string> args;
            int exitCode;
            std::string out;
        };
        const Case cases[] = {
            {{"--expect=" + hex, "abc.txt"}, 0, "abc.txt: OK\n"},
            {{"-e", upper, "abc.txt"}, 0, "abc.txt: OK\n"},
            {{"-a", t.algorithm, "-e", hex, "abc.txt"}, 0, "abc.txt: OK\n"},
            {{"-e", changed, "abc.txt"}, 1, "abc.txt: FAILED\n"},
            {{"-e", hex + " ", "abc.txt"}, 1, "abc.txt: FAILED\n"},
            {{"-e", hex + "\n", "abc.txt"}, 1, "abc.txt: FAILED\n"},
            {{"-e", hex.substr(1), "abc.txt"}, 1, "abc.txt: FAILED\n"},
            {{"-e", hex}, 0, "-: OK\n"},  // standard input holds "abc"
        };
        for (const Case& c : cases) {
            const ToolRun r = run(c.args, "abc", folder.path());
            EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << " " << r.err;
            EXPECT_EQ(r.out, c.out) << c.args[1];
        }
    }
    // A BLAKE2b's 128 digits match without -a, but not when -a names another algorithm of that length.
    const std::string b2 = digits("b2sum");
    EXPECT_EQ(run({"-a", "sha512", "-e", b2, "abc.txt"}, "", folder.path()).exitCode, 1);
    EXPECT_EQ(run({"-a", "md5", "-e", digits("md5sum"), "abc.txt"}, "", folder.path()).exitCode, 0);
    EXPECT_EQ(run({"-a", "md5", "-e", digits("sha256sum"), "abc.txt"}, "", folder.path()).exitCode, 1);
    // -a crc32 asks for the CRC-32 whatever the expected text looks like.
    EXPECT_EQ(run({"-a", "crc32", "-e", digits("sha256sum"), "abc.txt"}, "", folder.path()).exitCode, 1);
    EXPECT_EQ(run({"-a", "crc32", "-e", "352441C2", "abc.txt"}, "", folder.path()).exitCode, 0);
}

// -z ends each line with NUL and escapes no name, as coreutils writes it.
TEST_F(DigestCliTest, ZeroEndsLinesWithNulAndEscapesNothing) {
    add("back\\slash", "abc");
    add("new\nline", "abc");
    const std::vector<std::string> names = {"abc.txt", "back\\slash", "new\nline"};
    const ToolRun ours = run(with({"-z", "-a", "sha256"}, names), "", folder.path());
    const ToolRun theirs = coreutils("sha256sum", with({"-z"}, names));
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
    const ToolRun tagged = run(with({"--tag", "-z", "-a", "sha256"}, names), "", folder.path());
    EXPECT_EQ(tagged.out, coreutils("sha256sum", with({"--tag", "-z"}, names)).out);
    const ToolRun crc = run({"-z", "back\\slash"}, "", folder.path());
    EXPECT_EQ(crc.out, std::string("352441c2  back\\slash") + '\0');
}

// A page-cache file in /sys states 4096 bytes and holds a few: it is read to
// its end, as sha256sum reads it.
TEST_F(DigestCliTest, AFileThatEndsBeforeItsStatedSizeIsReadToItsEnd) {
    const std::string file = "/sys/devices/system/cpu/online";
    struct stat st {};
    const std::string content = slurp(file);
    if (::stat(file.c_str(), &st) != 0 || st.st_size <= static_cast<off_t>(content.size()))
        GTEST_SKIP() << file << " does not state more than it holds here";
    const ToolRun digest = run({"-a", "sha256", file});
    EXPECT_EQ(digest.exitCode, 0) << digest.err;
    EXPECT_EQ(digest.out, coreutils("sha256sum", {file}).out);
    const ToolRun crc = run({file});
    EXPECT_EQ(crc.exitCode, 0) << crc.err;
    char expected[9];
    std::snprintf(expected, sizeof expected, "%08x", bitwiseCrc(content));
    EXPECT_EQ(crc.out, std::string(expected) + "  " + file + "\n");
}

TEST_F(DigestCliTest, UnreadableFilesAndUsageErrors) {
    // What sha256sum says and how it exits, word for word but for its name.
    const auto asTheySayIt = [](std::string err) {
        for (std::size_t at; (at = err.find("velko-crc32sum: ")) != std::string::npos;)
            err.replace(at, 16, "sha256sum: ");
        return err;
    };
    struct Case {
        std::vector<std::string> files;
    };
    for (const Case& c : {Case{{"abc.txt", "no-such-file", "digits.txt"}}, Case{{"."}}, Case{{"no-such-file"}},
                          Case{{"abc.txt", ".", "no-such-file"}}}) {
        const ToolRun ours = run(with({"-a", "sha256"}, c.files), "", folder.path());
        const ToolRun theirs = coreutils("sha256sum", c.files);
        EXPECT_EQ(ours.exitCode, theirs.exitCode) << c.files.size();
        EXPECT_EQ(ours.out, theirs.out);
        EXPECT_EQ(asTheySayIt(ours.err), theirs.err);
    }
    const ToolRun missing = run({"-a", "md5", "no-such-file"}, "", folder.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no-such-file: No such file or directory"), std::string::npos) << missing.err;
    const ToolRun bad = run({"-a", "sha256sum", "abc.txt"}, "", folder.path(), "C");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("invalid argument 'sha256sum' for '--algorithm'"), std::string::npos) << bad.err;
    const ToolRun sfv = run({"-a", "sha1", "--sfv", "abc.txt"}, "", folder.path());
    EXPECT_EQ(sfv.exitCode, 1);
    EXPECT_NE(sfv.err.find("CRC-32s only"), std::string::npos) << sfv.err;
}

}  // namespace

namespace {

// ---- Folders, several files at once ----

// Runs the tool as another user when this is root, so that a folder without
// permissions is really unreadable. That user runs a copy of the tool in the
// test's own folder, which it can reach wherever the build is.
ToolRun runUnprivileged(const std::vector<std::string>& args, const std::string& cwd) {
    if (::geteuid() != 0) return runProgram(VELKO_CRC32SUM, args, "", cwd);
    const std::string tool = cwd + "/velko-crc32sum-copy";
    if (::access(tool.c_str(), X_OK) != 0) {
        std::ofstream(tool, std::ios::binary) << slurp(VELKO_CRC32SUM);
        ::chmod(tool.c_str(), 0755);
    }
    std::vector<std::string> wrapped{"--reuid=65534", "--regid=65534", "--clear-groups", tool};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return runProgram("setpriv", wrapped, "", cwd);
}

// A tree with something of everything: nested folders, names that need
// escaping, a link to a file, a link to a folder, a link that leads nowhere,
// a pipe and a folder nobody may read, with good files on either side.
class TreeTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ::chmod(folder.path().c_str(), 0755);
        for (const char* d : {"t", "t/sub", "t/sub/deeper", "t/closed", "t/zz"}) addFolder(d);
        add("t/sub/one", "one");
        add("t/sub/deeper/two", "two two");
        add("t/A", "upper");
        add("t/a", "lower");
        add("t/back\\slash", "escaped");
        add("t/new\nline", "escaped too");
        add("t/closed/hidden", "never read");
        add("t/zz/last", std::string(300000, 'z'));
        ASSERT_EQ(::symlink("sub/one", at("t/link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink("sub", at("t/link-to-folder").c_str()), 0);
        ASSERT_EQ(::symlink("missing", at("t/m-dangling").c_str()), 0);
        ::mkfifo(at("t/pipe").c_str(), 0644);
        files.insert(files.end(), {at("t/link-to-file"), at("t/link-to-folder"), at("t/m-dangling"), at("t/pipe")});
        ::chmod(at("t/closed").c_str(), 0);
        for (const auto& f : files) ::chmod(f.c_str(), f == at("t/closed") ? 0 : 0755);
    }
    void TearDown() override {
        ::chmod(at("t/closed").c_str(), 0755);
        ::remove(at("velko-crc32sum-copy").c_str());
        CliTest::TearDown();
    }
    static std::string line(const std::string& content, const std::string& name) {
        return hex8(bitwiseCrc(content)) + "  " + name + "\n";
    }
};

TEST_F(TreeTest, WalksInNameOrderAndReportsWhatItCannotRead) {
    const ToolRun r = runUnprivileged({"-r", "-j", "1", "t"}, folder.path());
    EXPECT_EQ(r.out, line("upper", "t/A") + line("lower", "t/a") + "\\" + line("escaped", "t/back\\\\slash") +
                         line("one", "t/link-to-file") + "\\" + line("escaped too", "t/new\\nline") +
                         line("two two", "t/sub/deeper/two") + line("one", "t/sub/one") +
                         line(std::string(300000, 'z'), "t/zz/last"));
    EXPECT_EQ(r.err,
              "velko-crc32sum: t/closed: Permission denied\n"
              "velko-crc32sum: t/m-dangling: No such file or directory\n"
              "velko-crc32sum: t/pipe: not a regular file; skipped\n");
    EXPECT_EQ(r.exitCode, 1);
}

// Whatever the number of readers, the bytes on both streams and the exit
// status are those of one reader, failures in the middle included.
TEST_F(TreeTest, EveryNumberOfReadersGivesTheSameOutput) {
    const std::vector<std::vector<std::string>> runs = {
        {"-r", "t"},
        {"-r", "t/"},
        {"-r", "-L", "t"},
        {"-r", "--tag", "-a", "sha256", "t"},
        {"-r", "-z", "t"},
        {"-r", "t/sub", "t/A", "t/not-there", "t/zz"},
        {"t/A", "t/sub/one", "t/not-there", "t/a"},
    };
    for (const auto& args : runs) {
        std::vector<std::string> one = args, eight = args;
        one.insert(one.begin(), {"-j", "1"});
        eight.insert(eight.begin(), {"--jobs=8"});
        const ToolRun a = runUnprivileged(one, folder.path());
        const ToolRun b = runUnprivileged(eight, folder.path());
        const std::string named = ::testing::PrintToString(args);
        EXPECT_FALSE(a.out.empty()) << named;
        EXPECT_EQ(a.out, b.out) << named;
        EXPECT_EQ(a.err, b.err) << named;
        EXPECT_EQ(a.exitCode, b.exitCode) << named;
    }
}

TEST_F(TreeTest, DereferenceWalksLinkedFoldersAndReportsALoopOnce) {
    ASSERT_EQ(::symlink("..", at("t/sub/up").c_str()), 0);
    files.push_back(at("t/sub/up"));
    const ToolRun r = runUnprivileged({"-r", "-L", "t/sub"}, folder.path());
    EXPECT_EQ(r.out, line("two two", "t/sub/deeper/two") + line("one", "t/sub/one") +
                         // t/sub/up is t: its files are walked, and its link
                         // back to t/sub is the loop.
                         line("upper", "t/sub/up/A") + line("lower", "t/sub/up/a") + "\\" +
                         line("escaped", "t/sub/up/back\\\\slash") + line("one", "t/sub/up/link-to-file") + "\\" +
                         line("escaped too", "t/sub/up/new\\nline") +
                         line(std::string(300000, 'z'), "t/sub/up/zz/last"));
    // t/sub/up/link-to-folder and t/sub/up/sub are t/sub again.
    EXPECT_EQ(r.err,
              "velko-crc32sum: t/sub/up/closed: Permission denied\n"
              "velko-crc32sum: t/sub/up/link-to-folder: link back to t/sub; not followed\n"
              "velko-crc32sum: t/sub/up/m-dangling: No such file or directory\n"
              "velko-crc32sum: t/sub/up/pipe: not a regular file; skipped\n"
              "velko-crc32sum: t/sub/up/sub: link back to t/sub; not followed\n");
    EXPECT_EQ(r.exitCode, 1) << "the closed folder and the dangling link";
}

TEST_F(TreeTest, ChecksAListOfTheTreeInListOrderWithEveryNumberOfReaders) {
    ::chmod(at("t/closed").c_str(), 0755);
    ::remove(at("t/m-dangling").c_str());
    ::remove(at("t/pipe").c_str());
    const ToolRun made = run({"-r", "t"}, "", folder.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    add("tree.crc", made.out);
    add("t/sub/one", "changed");  // listed twice: itself and through the link
    for (const char* jobs : {"1", "2", "8"}) {
        const ToolRun r = run({"-j", jobs, "-c", "tree.crc"}, "", folder.path());
        EXPECT_EQ(r.out,
                  "t/A: OK\nt/a: OK\n\\t/back\\\\slash: OK\nt/closed/hidden: OK\nt/link-to-file: FAILED\n"
                  "\\t/new\\nline: OK\nt/sub/deeper/two: OK\nt/sub/one: FAILED\nt/zz/last: OK\n")
            << jobs;
        EXPECT_EQ(r.err, "velko-crc32sum: WARNING: 2 computed checksums did NOT match\n") << jobs;
        EXPECT_EQ(r.exitCode, 1) << jobs;
    }
}

// Each file of a folder is opened within the folder, held open while its
// files are read. A deep tree, each folder's file after its subfolder (so
// every folder on the way down is still wanted), under a low limit on open
// descriptors: folders beyond a share of the limit are not held, their files
// are read by their whole paths, and none fails for want of a descriptor.
TEST_F(CliTest, ADeepTreeUnderALowDescriptorLimitIsReadWhole) {
    constexpr int kDepth = 60;
    std::string path = "deep";
    std::vector<std::string> expected;
    for (int level = 0; level <= kDepth; ++level) {
        addFolder(path);
        const std::string content = "level " + std::to_string(level);
        add(path + "/z", content);
        expected.push_back(hex8(bitwiseCrc(content)) + "  " + path + "/z\n");
        path += "/d";
    }
    std::string deepestFirst;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) deepestFirst += *it;
    for (const char* jobs : {"1", "8"}) {
        const ToolRun r =
            runProgram("prlimit", {"--nofile=32", VELKO_CRC32SUM, "-j", jobs, "-r", "deep"}, "", folder.path());
        EXPECT_EQ(r.out, deepestFirst) << jobs;
        EXPECT_EQ(r.err, "") << jobs;
        EXPECT_EQ(r.exitCode, 0) << jobs;
    }
}

// A name that is not UTF-8 is a name like any other here: printed as its
// bytes, and found again by -c.
TEST_F(CliTest, ANameThatIsNotUtf8GoesRoundTrip) {
    addFolder("n");
    add("n/caf\xe9", "latin-1");
    const ToolRun made = run({"-r", "n"}, "", folder.path());
    EXPECT_EQ(made.out, hex8(bitwiseCrc("latin-1")) + "  n/caf\xe9\n");
    add("n.crc", made.out);
    const ToolRun checked = run({"-c", "n.crc"}, "", folder.path());
    EXPECT_EQ(checked.out, "n/caf\xe9: OK\n");
    EXPECT_EQ(checked.exitCode, 0);
}

// A run of many files counts files and bytes on its one progress line.
TEST_F(CliTest, ProgressOfManyFilesCountsFilesAndBytes) {
    addFolder("few");
    add("few/a", "abc");
    add("few/b", "123456789");
    const std::string first(1 << 20, 'p');
    const ToolRun r =
        ProgressRun::slow(true, first, "", std::chrono::milliseconds(1400), false, {"-r", at("few"), "-"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "352441c2  " + at("few/a") + "\ncbf43926  " + at("few/b") + "\n" + hex8(bitwiseCrc(first)) + "  -\n");
    EXPECT_NE(r.err.find("2 files: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("B/s"), std::string::npos) << r.err;
    EXPECT_EQ(visibleLine(r.err).find_first_not_of(' '), std::string::npos) << "erased at the end";
}

// A pipe named on the command line is read (that is what naming it asks);
// Ctrl-C while it waits ends the run at once, leaving only whole lines.
TEST_F(CliTest, CtrlCStopsPromptlyAndLeavesOnlyWholeLines) {
    addFolder("many");
    for (int i = 0; i < 300; ++i)
        add("many/f" + std::to_string(1000 + i), std::string(static_cast<std::size_t>(i), 'x'));
    const std::string fifo = at("waiting");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.push_back(fifo);
    // A writer that never writes: the read waits.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> argv{VELKO_CRC32SUM, "-j", "4", "-r", "many", fifo};
    std::vector<char*> cargv = argvOf(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    // Ctrl-C as at a terminal: a test run started in the background
    // inherits SIGINT ignored, and the tool rightly keeps that choice.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &interrupt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELKO_CRC32SUM, &actions, &attr, cargv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    // Every file's line comes out while the pipe is waited on.
    std::string got;
    char chunk[4096];
    while (std::count(got.begin(), got.end(), '\n') < 300) {
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGINT);
    int status = 0;
    for (int waited = 0; waited < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::waitpid(pid, &status, WNOHANG) == 0 && !WIFSIGNALED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "still running 10 s after Ctrl-C";
    }
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += hex8(bitwiseCrc(std::string(static_cast<std::size_t>(i), 'x'))) + "  many/f" +
                    std::to_string(1000 + i) + "\n";
    EXPECT_EQ(got, expected);
}

// Whether process pid has path open, waiting up to ten seconds for it.
bool holdsOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int tries = 0; tries < 200; ++tries) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
            std::error_code unreadable;
            if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// On a terminal each line shows as soon as its file is done, also when the
// next file keeps the run waiting, with one reader and with several.
TEST_F(CliTest, ATerminalSeesEachLineWhenItsFileIsDone) {
    const std::string fifo = at("slow");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.push_back(fifo);
    for (const char* jobs : {"1", "4"}) {
        const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        std::vector<std::string> argv{VELKO_CRC32SUM, "-j", jobs, "abc.txt", "slow"};
        std::vector<char*> cargv = argvOf(argv);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, VELKO_CRC32SUM, &actions, nullptr, cargv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(slave);
        std::string shown;
        for (int tries = 0; tries < 100 && shown.find("abc.txt") == std::string::npos; ++tries) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1) {
                char chunk[256];
                const ssize_t n = ::read(master, chunk, sizeof chunk);
                if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
            }
        }
        EXPECT_NE(shown.find("352441c2  abc.txt"), std::string::npos) << "-j " << jobs << ": '" << shown << "'";
        // The pipe ends, and with it the run, once the tool has it open: a
        // pipe that no writer ever opened is waited on, as cat waits.
        EXPECT_TRUE(holdsOpen(pid, fifo)) << "-j " << jobs;
        ::close(writer);
        EXPECT_EQ(waitExit(pid), 0);
        ::close(master);
    }
}

// A hundred thousand files in one folder: every one printed, in order, and
// the memory the run takes stays that of a few files, not of all of them.
TEST_F(CliTest, AHundredThousandFilesInBoundedMemory) {
    addFolder("big");
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/big/%06d", i);
        const int fd = ::open((folder.path() + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name, 4), 4);
        ::close(fd);
    }
    TempPath out;
    std::vector<std::string> argv{VELKO_CRC32SUM, "-r", "big"};
    std::vector<char*> cargv = argvOf(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELKO_CRC32SUM, &actions, nullptr, cargv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string printed = slurp(out.path());
    const std::string expectedLine = hex8(bitwiseCrc("/big")) + "  big/";
    std::size_t lines = 0, ordered = 0;
    for (std::size_t at = 0; at < printed.size();) {
        const std::size_t end = printed.find('\n', at);
        if (end == std::string::npos) break;
        char name[16];
        std::snprintf(name, sizeof name, "%06zu", lines);
        if (printed.compare(at, end - at, expectedLine + name) == 0) ++ordered;
        ++lines;
        at = end + 1;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kCount));
    EXPECT_EQ(ordered, static_cast<std::size_t>(kCount));
    // The listing of the folder (its names and a few bytes each) and the
    // window of files in flight; every result held at once would be more.
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's own bookkeeping says nothing about the program's.
    (void)usage;
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory back to catch late use, each
    // block with its padding: a buffer allocated per file (a few KiB each
    // when 4 KiB-aligned) would hold about a gigabyte here.
    EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident KiB";
#else
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak resident KiB";
#endif
    for (int i = 0; i < kCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/big/%06d", i);
        ::remove((folder.path() + name).c_str());
    }
}

// ---- Entries that change under the walk, output that fails, signals, terminals ----

// Starts `argv` (argv[0] found on PATH unless it holds a "/") with the given
// descriptors as standard input, output and error (-1: the test's own), in
// folder cwd (empty: the test's own).
pid_t startWith(std::vector<std::string> argv, int in, int out, int err, const std::string& cwd = "") {
    std::vector<char*> cargv = argvOf(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd)
        if (streams[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return -1;
    }
    return pid;
}

constexpr int kStillRunning = -1000;

// The exit status of pid, minus the signal that ended it; kStillRunning (and
// the process killed) if it has not ended within `seconds`.
int exitWithin(pid_t pid, int seconds) {
    if (pid < 0) return kStillRunning;
    int status = 0;
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == seconds * 50) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return kStillRunning;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : kStillRunning;
}

// Everything from fd until its writers have all closed it, or `seconds` pass.
std::string readAll(int fd, int seconds) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) break;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// A file in a folder becomes something else after the folder was listed and
// before the file is read: a FIFO (which would wait for a writer for ever),
// a link to /dev/zero (endless), a socket, a folder, or nothing at all. What
// the descriptor opened for it says decides: anything but a regular file is
// skipped with the note for pipes and devices, a vanished file is an error.
//
// The run is held between listing and reading without any timing: the walk
// closing the folder shows that the listing is done (inotify), and the pipe
// listed first is reported on a standard error that is kept full until the
// entry has been swapped.
TEST_F(CliTest, AnEntrySwappedAfterTheListingIsJudgedByWhatWasOpened) {
    int socketFd = -1;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> swap;  // at the entry's path, which holds a file
        std::string said;                              // after the entry's name on standard error
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"a FIFO with no writer", [](const std::string& p) { ::unlink(p.c_str()), ::mkfifo(p.c_str(), 0600); },
         ": not a regular file; skipped", 0},
        {"a link to /dev/zero",
         [](const std::string& p) { ::unlink(p.c_str()), (void)!::symlink("/dev/zero", p.c_str()); },
         ": not a regular file; skipped", 0},
        {"a socket",
         [&](const std::string& p) {
             ::unlink(p.c_str());
             socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         },
         ": not a regular file; skipped", 0},
        {"a folder",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ::mkdir(p.c_str(), 0755);
             std::ofstream(p + "/inside") << "never listed";
         },
         ": not a regular file; skipped", 0},
        {"nothing: the file vanished", [](const std::string& p) { ::unlink(p.c_str()); }, ": No such file or directory",
         1},
    };
    struct Run {
        std::vector<std::string> options;
        std::string line;  // of the one regular file, "abc"
    };
    const std::vector<Run> runs = {
        {{"-j", "1"}, "352441c2  sw/mmm\n"},
        {{"-j", "4"}, "352441c2  sw/mmm\n"},
        {{"-j", "4", "-a", "sha256"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  sw/mmm\n"},
    };
    const std::string sw = at("sw");
    for (const Run& run : runs) {
        for (const Case& c : cases) {
            const std::string named = std::string(c.what) + " " + ::testing::PrintToString(run.options);
            ASSERT_EQ(::mkdir(sw.c_str(), 0755), 0) << named;
            ASSERT_EQ(::mkfifo((sw + "/aaa").c_str(), 0600), 0);
            std::ofstream(sw + "/mmm") << "abc";
            std::ofstream(sw + "/zzz") << "a file when listed";

            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, sw.c_str(), IN_CLOSE_NOWRITE), 0);
            // Standard error, full: the pipe's note waits until it is read.
            int err[2];
            ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
            ::fcntl(err[1], F_SETFL, O_NONBLOCK);
            std::size_t filled = 0;
            const std::string junk(4096, '#');
            for (ssize_t n; (n = ::write(err[1], junk.data(), junk.size())) > 0;) filled += static_cast<std::size_t>(n);
            for (ssize_t n; (n = ::write(err[1], junk.data(), 1)) > 0;) filled += static_cast<std::size_t>(n);
            ::fcntl(err[1], F_SETFL, 0);
            TempPath out;
            const int outFd = ::open(out.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            std::vector<std::string> argv{VELKO_CRC32SUM};
            argv.insert(argv.end(), run.options.begin(), run.options.end());
            argv.insert(argv.end(), {"-r", "sw"});
            const pid_t pid = startWith(argv, -1, outFd, err[1], folder.path());
            ::close(outFd);
            ::close(err[1]);

            // The folder itself closed: the walk has listed it.
            bool listed = false;
            while (!listed) {
                pollfd p{watch, POLLIN, 0};
                if (::poll(&p, 1, 10000) != 1) break;
                alignas(inotify_event) char events[4096];
                const ssize_t n = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    if ((e->mask & IN_CLOSE_NOWRITE) && (e->mask & IN_ISDIR) && e->len == 0) listed = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
            ::close(watch);
            EXPECT_TRUE(listed) << named << ": the walk never closed the folder";
            c.swap(sw + "/zzz");

            const std::string said = readAll(err[0], 10);
            ::close(err[0]);
            const int exitCode = exitWithin(pid, 10);
            EXPECT_EQ(exitCode, c.exitCode) << named << (exitCode == kStillRunning ? ": still running after 10 s" : "");
            EXPECT_EQ(said.size() >= filled ? said.substr(filled) : said,
                      "velko-crc32sum: sw/aaa: not a regular file; skipped\n"
                      "velko-crc32sum: sw/zzz" +
                          c.said + "\n")
                << named;
            EXPECT_EQ(slurp(out.path()), run.line) << named;

            if (socketFd >= 0) ::close(socketFd);
            socketFd = -1;
            ::unlink((sw + "/zzz/inside").c_str());
            ::rmdir((sw + "/zzz").c_str());
            for (const char* name : {"aaa", "mmm", "zzz"}) ::unlink((sw + "/" + name).c_str());
            ASSERT_EQ(::rmdir(sw.c_str()), 0) << named;
        }
    }
}

// Output that cannot be written: a full disk, or a pipe whose reader has gone
// while SIGPIPE is ignored (as some services and shells start programs). Each
// ends the run with status 1 and coreutils' words, and nothing more is read:
// a FIFO that nobody ever writes, named last, would otherwise hold the run
// for ever. With SIGPIPE as it usually is, the signal ends the run.
TEST_F(CliTest, OutputThatCannotBeWrittenEndsTheRunWithStatusOne) {
    add("f", "abc");
    addFolder("tree");
    for (int i = 0; i < 600; ++i) add("tree/a-file-of-the-tree-" + std::to_string(1000 + i), "abc");
    std::string list;
    for (int i = 0; i < 1500; ++i) list += "352441c2  f\n";
    add("many.crc", list + "352441c2  never\n");
    ASSERT_EQ(::mkfifo(at("never").c_str(), 0600), 0);
    files.push_back(at("never"));

    std::vector<std::string> named(1500, "f");
    named.push_back("never");
    struct Mode {
        const char* what;
        std::vector<std::string> args;  // several times more lines than the output holds back
    };
    const std::vector<Mode> modes = {
        {"files named", named},
        {"a folder walked", {"-r", "tree", "never"}},
        {"a list checked", {"-c", "many.crc"}},
    };
    struct Destination {
        const char* what;
        bool fullDisk;  // else a pipe nobody reads any more
        bool ignorePipeSignal;
        int exitCode;
        std::string err;
    };
    const std::vector<Destination> destinations = {
        {"a full disk", true, false, 1, "velko-crc32sum: write error: No space left on device\n"},
        {"a closed pipe, SIGPIPE ignored", false, true, 1, "velko-crc32sum: write error: Broken pipe\n"},
        {"a closed pipe", false, false, -SIGPIPE, ""},
    };
    // Opens where standard output goes; -1 when it cannot be had here.
    auto open = [](const Destination& d) {
        if (d.fullDisk) return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return -1;
        ::close(p[0]);
        return p[1];
    };
    auto start = [&](const Destination& d, std::vector<std::string> argv, int err) {
        const int out = open(d);
        if (d.ignorePipeSignal) ::signal(SIGPIPE, SIG_IGN);
        const pid_t pid = startWith(std::move(argv), -1, out, err, folder.path());
        ::signal(SIGPIPE, SIG_DFL);
        if (out >= 0) ::close(out);
        return pid;
    };
    using Handler = void (*)(int);
    const Handler previous = ::signal(SIGPIPE, SIG_DFL);
    for (const Destination& d : destinations) {
        for (const Mode& m : modes) {
            for (const char* jobs : {"1", "4"}) {
                const std::string label = std::string(m.what) + " to " + d.what + ", -j " + jobs;
                std::vector<std::string> argv{VELKO_CRC32SUM, "-j", jobs};
                argv.insert(argv.end(), m.args.begin(), m.args.end());
                TempPath err;
                const int errFd = ::open(err.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                const pid_t pid = start(d, argv, errFd);
                ::close(errFd);
                const int exitCode = exitWithin(pid, 10);
                EXPECT_EQ(exitCode, d.exitCode)
                    << label << (exitCode == kStillRunning ? ": still reading after 10 s" : "");
                EXPECT_EQ(slurp(err.path()), d.err) << label;
            }
        }
        // coreutils' status and words for the same output.
        TempPath err;
        const int errFd = ::open(err.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const int exitCode = exitWithin(start(d, {"sha256sum", "f"}, errFd), 10);
        ::close(errFd);
        EXPECT_EQ(exitCode, d.exitCode) << "sha256sum to " << d.what;
        EXPECT_EQ(slurp(err.path()).rfind(d.err.empty() ? "" : "sha256sum: write error", 0), 0u)
            << "sha256sum to " << d.what << ": " << slurp(err.path());
    }
    ::signal(SIGPIPE, previous);
}

// Runs the tool with args, its standard streams on in, out and err, and
// sends it `sig` at the very moment its first write to standard error
// returns, before it runs one more instruction (through ptrace, on a thread
// of its own: the tracer must be the thread that started it). join() gives
// its exit status as exitWithin() does.
class SignalAfterFirstErrorWrite {
public:
    SignalAfterFirstErrorWrite(const std::vector<std::string>& args, int in, int out, int err, int sig)
        : thread_([this, args, in, out, err, sig] { trace(args, in, out, err, sig); }) {}
    ~SignalAfterFirstErrorWrite() { join(10); }
    int join(int seconds) {
        if (thread_.joinable()) {
            for (int waited = 0; !ended_ && waited < seconds * 50; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ended_ && pid_ > 0) ::kill(pid_, SIGKILL);
            thread_.join();
        }
        return exitCode_;
    }
    bool delivered() const { return delivered_; }

private:
    void trace(std::vector<std::string> args, int in, int out, int err, int sig) {
        std::vector<std::string> argv{VELKO_CRC32SUM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv = argvOf(argv);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execve(cargv[0], cargv.data(), environ);
            ::_exit(127);
        }
        pid_ = pid;
        int status = 0;
        ::waitpid(pid, &status, 0);  // stopped at the start of the new program
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        bool inWrite = false;
        long restart = PTRACE_SYSCALL;
        int pass = 0;
        for (;;) {
            ::ptrace(static_cast<__ptrace_request>(restart), pid, nullptr, pass);
            pass = 0;
            if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                pass = WSTOPSIG(status);  // a signal on its way: let it through
                continue;
            }
            __ptrace_syscall_info info{};
            ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                inWrite = info.entry.nr == SYS_write && info.entry.args[0] == 2;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && inWrite && info.exit.rval > 0) {
                // Leaving the write: the signal comes before anything else runs.
                pass = sig;
                restart = PTRACE_CONT;
                delivered_ = true;
            }
        }
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : kStillRunning;
        ended_ = true;
    }

    std::atomic<bool> ended_{false};
    std::atomic<pid_t> pid_{-1};
    bool delivered_ = false;
    int exitCode_ = kStillRunning;
    std::thread thread_;
};

// Every signal that ends a run takes the progress line away, whenever it
// comes: before any line is drawn (nothing to take), while a line is shown,
// and the moment the write that drew the first line returns, before the
// tool can note that it drew one.
TEST(CliProgress, EverySignalThatEndsTheRunTakesTheLineAway) {
    enum class When { BeforeAnyLine, WhileShown, AsTheFirstLineIsWritten };
    struct Signal {
        int number;
        const char* name;
    };
    for (const Signal sig : {Signal{SIGINT, "SIGINT"}, Signal{SIGTERM, "SIGTERM"}, Signal{SIGHUP, "SIGHUP"}}) {
        for (const When when : {When::BeforeAnyLine, When::WhileShown, When::AsTheFirstLineIsWritten}) {
            const std::string label =
                std::string(sig.name) + (when == When::BeforeAnyLine ? " before any line"
                                         : when == When::WhileShown  ? " while the line is shown"
                                                                     : " as the first line is written");
            PseudoTerminal terminal;
            int feed[2];
            ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
            TempPath out;
            const int outFd = ::open(out.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            // Standard output is a file, written only at the end.
            std::unique_ptr<SignalAfterFirstErrorWrite> traced;
            pid_t pid = -1;
            if (when == When::AsTheFirstLineIsWritten)
                traced = std::make_unique<SignalAfterFirstErrorWrite>(std::vector<std::string>{}, feed[0], outFd,
                                                                      terminal.slave(), sig.number);
            else
                pid = startWith({VELKO_CRC32SUM}, feed[0], outFd, terminal.slave());
            auto feedBytes = [&](std::size_t n) {
                const std::string bytes(n, 'p');
                for (std::size_t done = 0; done < n;) {
                    const ssize_t w = ::write(feed[1], bytes.data() + done, n - done);
                    if (w <= 0) return;
                    done += static_cast<std::size_t>(w);
                }
            };
            feedBytes(1 << 20);
            if (when == When::BeforeAnyLine) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(pid, sig.number);
            } else {
                // Past the quiet second, more bytes draw the line.
                std::this_thread::sleep_for(std::chrono::milliseconds(1100));
                feedBytes(1 << 16);
                if (when == When::WhileShown) {
                    EXPECT_TRUE(terminal.waitFor("B/s", 10000)) << label << ": no line drawn";
                    ::kill(pid, sig.number);
                }
            }
            const int exitCode = traced ? traced->join(10) : exitWithin(pid, 10);
            ::close(feed[0]);
            ::close(feed[1]);
            ::close(outFd);
            terminal.closeSlave();
            const std::string& shown = terminal.readToEnd();
            EXPECT_EQ(exitCode, -sig.number) << label;
            EXPECT_EQ(slurp(out.path()), "") << label;
            if (when == When::BeforeAnyLine) {
                EXPECT_EQ(shown, "") << label;
                continue;
            }
            if (traced) {
                EXPECT_TRUE(traced->delivered()) << label;
            }
            EXPECT_NE(shown.find("B/s"), std::string::npos) << label << ": no line drawn: " << shown;
            const std::size_t erase = shown.rfind("\r\033[K");
            EXPECT_TRUE(erase != std::string::npos && erase + 4 == shown.size())
                << label << ": the line was left on the terminal: " << ::testing::PrintToString(shown);
        }
    }
}

// Appends what fd gives to `got` until `text` is among it (true), `ms`
// milliseconds pass or fd ends.
bool waitForText(int fd, std::string& got, const std::string& text, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) return false;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// A list typed on a terminal (-c -) is answered line by line: each verdict
// shows before the next line is typed, with one reader and with the pool of
// several, on the terminal itself and through a pipe.
// A list written into a pipe a line at a time (a slow writer) is answered
// line by line whatever its form, before the writer writes the next line.
TEST_F(CliTest, AListFromASlowPipeIsAnsweredLineByLine) {
    struct Shape {
        const char* what;
        std::vector<std::string> lines;  // each answered before the next is written
        std::vector<std::string> verdicts;
    };
    const Shape shapes[] = {
        {"this tool's lines",
         {"352441c2  abc.txt\n", "00000000  digits.txt\n"},
         {"abc.txt: OK\n", "digits.txt: FAILED\n"}},
        {"a comment first",
         {"# sums\n352441c2  abc.txt\n", "cbf43926  digits.txt\n"},
         {"abc.txt: OK\n", "digits.txt: OK\n"}},
        {"SFV", {"abc.txt 352441C2\n", "digits.txt CBF43926\n"}, {"abc.txt: OK\n", "digits.txt: OK\n"}},
        {"BSD tags",
         {"CRC32 (abc.txt) = 352441c2\n", "CRC32 (digits.txt) = cbf43926\n"},
         {"abc.txt: OK\n", "digits.txt: OK\n"}},
    };
    for (const Shape& shape : shapes) {
        int in[2], out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const int errFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = startWith({VELKO_CRC32SUM, "-c", "-"}, in[0], out[1], errFd, folder.path());
        ::close(errFd);
        ::close(in[0]);
        ::close(out[1]);
        std::string answered;
        for (std::size_t i = 0; i < shape.lines.size(); ++i) {
            ASSERT_EQ(::write(in[1], shape.lines[i].data(), shape.lines[i].size()),
                      static_cast<ssize_t>(shape.lines[i].size()));
            EXPECT_TRUE(waitForText(out[0], answered, shape.verdicts[i], 5000))
                << shape.what << ": no answer to line " << i + 1 << " before the next";
        }
        ::close(in[1]);
        exitWithin(pid, 10);
        waitForText(out[0], answered, "never", 500);
        ::close(out[0]);
        EXPECT_EQ(answered, shape.verdicts[0] + shape.verdicts[1]) << shape.what;
    }
}

TEST_F(CliTest, AListTypedOnATerminalIsAnsweredLineByLine) {
    struct Typed {
        std::string line;
        std::string verdict;
    };
    const std::vector<Typed> typed = {
        {"352441c2  abc.txt\n", "abc.txt: OK\n"},
        {"00000000  digits.txt\n", "digits.txt: FAILED\n"},
        {"cbf43926  digits.txt\n", "digits.txt: OK\n"},
    };
    for (const bool onTerminal : {true, false}) {
        for (const bool oneReader : {true, false}) {
            const std::string label = std::string(oneReader ? "-j 1" : "the default readers") +
                                      (onTerminal ? ", answers on the terminal" : ", answers through a pipe");
            PseudoTerminal terminal(PseudoTerminal::Mode::Lines);
            int out[2];
            ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
            TempPath err;
            const int errFd = ::open(err.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            std::vector<std::string> argv{VELKO_CRC32SUM, "-c", "-"};
            if (oneReader) argv.insert(argv.end(), {"-j", "1"});
            const pid_t pid =
                startWith(argv, terminal.slave(), onTerminal ? terminal.slave() : out[1], errFd, folder.path());
            ::close(errFd);
            ::close(out[1]);
            terminal.closeSlave();
            std::string answered;
            for (const Typed& t : typed) {
                terminal.type(t.line);
                const bool shown =
                    onTerminal ? terminal.waitFor(t.verdict, 5000) : waitForText(out[0], answered, t.verdict, 5000);
                EXPECT_TRUE(shown) << label << ": no answer to '" << t.line << "' before the next line";
            }
            terminal.type("\x04");  // end of the list
            const int exitCode = exitWithin(pid, 10);
            if (onTerminal)
                answered = terminal.readToEnd();
            else
                waitForText(out[0], answered, "never", 1000);
            ::close(out[0]);
            EXPECT_EQ(answered, "abc.txt: OK\ndigits.txt: FAILED\ndigits.txt: OK\n") << label;
            EXPECT_EQ(exitCode, 1) << label;
            EXPECT_EQ(slurp(err.path()), "velko-crc32sum: WARNING: 1 computed checksum did NOT match\n") << label;
        }
    }
}

}  // namespace
