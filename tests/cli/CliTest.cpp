#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFile.h"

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

// Runs velko-crc32sum with args, stdin fed from `input`, in folder `cwd`.
ToolRun run(const std::vector<std::string>& args, const std::string& input = "", const std::string& cwd = "") {
    TempPath in, out, err;
    in.write(input);
    std::vector<std::string> argv{VELKO_CRC32SUM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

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
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out.path());
    r.err = slurp(err.path());
    return r;
}

// A folder of files with known checksums, removed afterwards.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        add("abc.txt", "abc");                  // 352441c2
        add("digits.txt", "123456789");         // cbf43926
        add("name with spaces.bin", "a");      // e8b7be43
        add("empty", "");                       // 00000000
    }
    void TearDown() override {
        for (auto it = files.rbegin(); it != files.rend(); ++it) ::unlink(it->c_str());
    }
    void add(const std::string& name, const std::string& content) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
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
    ASSERT_EQ(viaFile.out.size(), std::string("xxxxxxxx  big\n").size());
    EXPECT_EQ(viaStdin.out, viaFile.out.substr(0, 8) + "  -\n");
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

TEST_F(CliTest, VerifiesAnSfvListRelativeToItsFolder) {
    add("good.sfv",
        "; made by hand\r\n"
        "abc.txt 352441C2\r\n"
        "digits.txt\tcbf43926\n"
        "\n"
        "name with spaces.bin   E8B7BE43\n");
    // ToolRun from elsewhere: names resolve against the list's folder.
    const ToolRun ok = run({"-c", at("good.sfv")}, "", "/");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "abc.txt: OK\ndigits.txt: OK\nname with spaces.bin: OK\n");
    EXPECT_EQ(ok.err, "");

    add("mismatch.sfv", "abc.txt 352441C2\ndigits.txt 00000000\n");
    const ToolRun bad = run({"-c", at("mismatch.sfv")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "abc.txt: OK\ndigits.txt: FAILED\n");
}

TEST_F(CliTest, SfvWithAMalformedLineAndAMissingFileReportsBothAndGoesOn) {
    add("broken.sfv",
        "abc.txt 352441C2\n"
        "this line has no checksum\n"
        "gone.txt 12345678\n"
        "digits.txt CBF4392\n"
        "digits.txt CBF43926\n");
    const ToolRun r = run({"-c", at("broken.sfv")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "abc.txt: OK\ngone.txt: FAILED\ndigits.txt: OK\n");
    EXPECT_NE(r.err.find("broken.sfv:2: malformed line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("broken.sfv:4: malformed line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gone.txt: 2 - No such file or directory"), std::string::npos) << r.err;

    const ToolRun noList = run({"-c", at("no-such.sfv")});
    EXPECT_EQ(noList.exitCode, 2);
    EXPECT_NE(noList.err.find("2 - No such file or directory"), std::string::npos) << noList.err;
}

TEST_F(CliTest, HelpVersionAndUsageErrors) {
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velko-crc32sum 1.0.9\n");

    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"--upper", "--expect", "-c LIST", "Exit status: 0", "1 a checksum did not", "2 an error"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    const std::vector<std::vector<std::string>> misuse = {
        {}, {"--bogus", "abc.txt"}, {"--expect"}, {"--expect", "352441C2"}, {"-c"}, {"-c", "a.sfv", "abc.txt"}};
    for (const auto& args : misuse) {
        const ToolRun r = run(args, "", folder.path());
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "(no arguments)" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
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
