// A list made for a window is the list velko-crc32sum -a sha256 -r (and
// --sfv -r) prints for the same names, notes and all, and the saved file
// passes coreutils' own sha256sum -c.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ListMaking.h"
#include "tests/engine/ToolRun.h"
#include "tests/signature/SignedFiles.h"

namespace {

namespace fs = std::filesystem;
using signedfiles::ScratchFolder;

struct Made {
    std::string lines;
    std::string notes;  // as the tool prints them
    ListMaking::Summary summary;
};

Made make(const std::vector<std::string>& paths, const std::string& saveFolder, std::optional<DigestAlgorithm> a) {
    ListMaking::Request r;
    r.paths = paths;
    r.saveFolder = saveFolder;
    r.algorithm = a;
    ListMaking making(r);
    Made m;
    ListMaking::Events events;
    events.item = [&m](const ListMaking::Item& item) {
        m.lines += item.line;
        if (!item.note.empty()) m.notes += "velko-crc32sum: " + std::string(item.note) + "\n";
    };
    m.summary = making.run(events);
    return m;
}

const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C"};

// A tree with what a walk passes over: a FIFO, a socket, a link to a folder
// (not followed) and one to a file (read), names a line must escape.
class MadeTree : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("dl/b.iso", "bee");
        dir.write("dl/a.iso", "a");
        dir.write("dl/sub/deep.bin", std::string(100000, 'd'));
        dir.write("dl/with space", "space");
        dir.write("dl/back\\slash", "backslash");
        dir.write("dl/new\nline", "newline");
        ASSERT_EQ(::mkfifo((dir / "dl/pipe").c_str(), 0600), 0);
        fs::create_directory_symlink("sub", dir / "dl/folder-link");
        fs::create_symlink("a.iso", dir / "dl/file-link");
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string at = (dir / "dl/socket").string();
        ASSERT_LT(at.size(), sizeof address.sun_path);
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(socket_); }

    ScratchFolder dir;
    int socket_ = -1;
};

TEST_F(MadeTree, TheLinesAndNotesOfVelkoCrc32sum) {
    struct Way {
        std::optional<DigestAlgorithm> algorithm;
        std::vector<std::string> options;
    };
    for (const Way& way : {Way{DigestAlgorithm::Sha256, {"-a", "sha256"}}, Way{DigestAlgorithm::Md5, {"-a", "md5"}},
                           Way{std::nullopt, {"--sfv"}}}) {
        const Made m = make({(dir / "dl").string()}, dir.path().string(), way.algorithm);
        std::vector<std::string> args = way.options;
        args.insert(args.end(), {"-r", "dl"});
        const ToolRun tool = runTool(VELKO_CRC32SUM, dir.path().string(), args, kEnv);
        EXPECT_EQ(m.lines, tool.out) << way.options.front();
        EXPECT_EQ(m.notes, tool.err) << way.options.front();
        EXPECT_EQ(m.summary.failed > 0, tool.exitCode != 0) << way.options.front();
    }
    // The pipe and the socket are passed over with a note, which fails
    // nothing; the link to a folder is not followed.
    const Made sha = make({(dir / "dl").string()}, dir.path().string(), DigestAlgorithm::Sha256);
    EXPECT_EQ(sha.notes,
              "velko-crc32sum: dl/pipe: not a regular file; skipped\n"
              "velko-crc32sum: dl/socket: not a regular file; skipped\n");
    EXPECT_EQ(sha.summary.listed, 7u);
    EXPECT_EQ(sha.summary.skipped, 2u);
    EXPECT_EQ(sha.summary.failed, 0u);
    EXPECT_EQ(sha.lines.find("folder-link"), std::string::npos);
    EXPECT_NE(sha.lines.find("  dl/file-link\n"), std::string::npos);
}

// Saved beside the tree or inside it, the list is one coreutils reads.
TEST_F(MadeTree, TheSavedListPassesSha256sum) {
    for (const std::string& folder : {dir.path().string(), (dir / "dl").string()}) {
        const Made m = make({(dir / "dl").string()}, folder, DigestAlgorithm::Sha256);
        const std::string list = folder + "/SHA256SUMS";
        const WriteResult written = writeListFile(list, m.lines);
        ASSERT_TRUE(written.ok()) << written.words;
        const ToolRun check = runTool("sha256sum", folder, {"--strict", "-c", "SHA256SUMS"}, kEnv);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.err, "");
        EXPECT_NE(check.out.find("sub/deep.bin: OK\n"), std::string::npos) << check.out;
        // coreutils 9.1 escapes only a name with a line break in its verdicts.
        EXPECT_NE(check.out.find("back\\slash: OK\n"), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("new\\nline: OK\n"), std::string::npos) << check.out;
        // Once made, a list is not written over unless that is asked for.
        EXPECT_EQ(writeListFile(list, "other\n").error, EEXIST);
        EXPECT_EQ(signedfiles::readAll(list), m.lines);
        fs::remove(list);
    }
}

}  // namespace
