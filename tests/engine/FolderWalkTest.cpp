#include "engine/FolderWalk.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one entry of a test tree is.
struct Entry {
    enum class Kind { File, Folder, Link, Fifo } kind;
    std::string path;         // relative to the tree's root
    std::string target = {};  // for links, as written into the link
};

std::string said(const WalkStep& s) {
    switch (s.kind) {
        case WalkStep::Kind::File: return "file " + s.name;
        case WalkStep::Kind::Unreadable: return "unreadable " + s.name + " (" + std::strerror(s.error) + ")";
        case WalkStep::Kind::Loop: return "loop " + s.name + " -> " + s.loopTarget;
        case WalkStep::Kind::NotRegular: return "skipped " + s.name;
        case WalkStep::Kind::BadName: return "bad name in " + s.name;
    }
    return "?";
}

class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velko-walk-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_EQ(::chdir(root_.c_str()), 0);
    }
    void TearDown() override {
        [[maybe_unused]] const int ignored = ::chdir("/");
        fs::remove_all(root_);
    }
    void make(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            if (const fs::path parent = fs::path(e.path).parent_path(); !parent.empty()) fs::create_directories(parent);
            switch (e.kind) {
                case Entry::Kind::File: std::ofstream(e.path) << e.path; break;
                case Entry::Kind::Folder: fs::create_directories(e.path); break;
                case Entry::Kind::Link: fs::create_symlink(e.target, e.path); break;
                case Entry::Kind::Fifo: ASSERT_EQ(::mkfifo(e.path.c_str(), 0600), 0); break;
            }
        }
    }
    std::vector<std::string> walk(const std::string& root, bool follow) {
        std::vector<std::string> steps;
        walkFolder(root, follow, [&](WalkStep&& s) {
            steps.push_back(said(s));
            return true;
        });
        return steps;
    }

    std::string root_;
};

struct WalkCase {
    const char* name;
    std::vector<Entry> tree;
    std::string root;  // as the user names it
    bool follow;
    std::vector<std::string> steps;
};

using F = Entry::Kind;

const std::vector<WalkCase> kCases = {
    {"NameOrderDepthFirst",
     {{F::Folder, "t/b"},
      {F::File, "t/b/z"},
      {F::File, "t/b/a"},
      {F::File, "t/B"},
      {F::File, "t/a.txt"},
      {F::Folder, "t/a"},
      {F::File, "t/a/1"},
      {F::File, "t/\xff"},
      {F::File, "t/\xc3\xa9t\xc3\xa9"}},
     "t",
     false,
     // Byte order: upper case before lower, "a" before "a.txt", high bytes last.
     {"file t/B", "file t/a/1", "file t/a.txt", "file t/b/a", "file t/b/z", "file t/\xc3\xa9t\xc3\xa9", "file t/\xff"}},
    {"NamesAsTheFolderWasGiven", {{F::Folder, "t/s"}, {F::File, "t/s/f"}}, "t/", false, {"file t/s/f"}},
    {"DotAsTheFolder", {{F::File, "x"}}, ".", false, {"file ./x"}},
    {"EmptyFoldersGiveNothing", {{F::Folder, "t/e/f"}}, "t", false, {}},
    {"LinksToFilesFollowedLinksToFoldersNot",
     {{F::Folder, "t/d"},
      {F::File, "t/d/f"},
      {F::Link, "t/lf", "d/f"},
      {F::Link, "t/ld", "d"},
      {F::Link, "t/nowhere", "gone"}},
     "t",
     false,
     // A link that leads nowhere is handed on; its read says why it failed.
     {"file t/d/f", "file t/lf", "file t/nowhere"}},
    {"WithDereferenceLinksToFoldersAreWalked",
     {{F::Folder, "t/d"}, {F::File, "t/d/f"}, {F::Link, "t/ld", "d"}},
     "t",
     true,
     {"file t/d/f", "file t/ld/f"}},
    {"ALoopIsReportedOnceAndNotFollowed",
     {{F::Folder, "t/d/e"}, {F::File, "t/d/e/f"}, {F::Link, "t/d/e/up", ".."}, {F::Link, "t/d/self", "."}},
     "t",
     true,
     {"file t/d/e/f", "loop t/d/e/up -> t/d", "loop t/d/self -> t/d"}},
    {"PipesAreSkippedNeverOpened",
     {{F::Folder, "t"}, {F::Fifo, "t/pipe"}, {F::File, "t/z"}},
     "t",
     false,
     {"skipped t/pipe", "file t/z"}},
    {"AFolderThatIsNotThere", {}, "missing", false, {"unreadable missing (No such file or directory)"}},
};

class FolderWalkCases : public FolderWalkTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FolderWalkCases, Steps) {
    make(GetParam().tree);
    EXPECT_EQ(walk(GetParam().root, GetParam().follow), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderWalkCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files and folders that go between the listing and the read: a file is
// still handed on (its read reports it gone); a folder gone before it is
// entered is reported with the reason, and the walk goes on.
TEST_F(FolderWalkTest, WhatVanishesAfterTheListingIsReportedAndTheWalkGoesOn) {
    make({{F::File, "t/a"}, {F::File, "t/b"}, {F::Folder, "t/c"}, {F::File, "t/c/f"}, {F::File, "t/d"}});
    std::vector<std::string> steps;
    walkFolder("t", false, [&](WalkStep&& s) {
        if (s.name == "t/a") {
            fs::remove("t/b");
            fs::remove_all("t/c");
        }
        steps.push_back(said(s));
        return true;
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"file t/a", "file t/b", "unreadable t/c (No such file or directory)",
                                               "file t/d"}));
}

// A file comes with its folder held open: its name from `leaf` on, opened
// within that folder, is the file its whole name gives, a link's target
// found from the link's own folder. Files of one folder share one handle.
TEST_F(FolderWalkTest, EachFileComesWithItsFolderHeldOpen) {
    make({{F::File, "t/a"}, {F::Folder, "t/sub"}, {F::File, "t/sub/b"}, {F::Link, "t/l", "sub/b"}});
    for (const char* root : {"t", "t/"}) {
        std::vector<std::string> opened;
        std::vector<const void*> folders;
        walkFolder(root, false, [&](WalkStep&& s) {
            if (!s.folder) {
                ADD_FAILURE() << s.name << " came without its folder";
                return true;
            }
            const int fd = ::openat(s.folder->fd(), s.name.substr(s.leaf).c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(fd, 0) << s.name;
            char text[64] = {};
            const ssize_t n = fd < 0 ? 0 : ::read(fd, text, sizeof text - 1);
            if (fd >= 0) ::close(fd);
            opened.push_back(s.name.substr(0, s.leaf) + " " + std::string(text, n > 0 ? std::size_t(n) : 0));
            folders.push_back(s.folder.get());
            return true;
        });
        EXPECT_EQ(opened, (std::vector<std::string>{"t/ t/a", "t/ t/sub/b", "t/sub/ t/sub/b"})) << root;
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(folders[0], folders[1]) << root;
        EXPECT_NE(folders[1], folders[2]) << root;
    }
}

TEST_F(FolderWalkTest, StopsWhenToldTo) {
    make({{F::File, "t/a"}, {F::File, "t/b"}, {F::File, "t/c"}});
    std::vector<std::string> steps;
    walkFolder("t", false, [&](WalkStep&& s) {
        steps.push_back(s.name);
        return s.name != "t/b";
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"t/a", "t/b"}));
}

// A folder of many entries is listed in order; the walk holds the names of
// the folders on the way down, not the files it has handed on.
TEST_F(FolderWalkTest, AHundredThousandEntriesInOrder) {
    fs::create_directory("big");
    constexpr int kCount = 100000;
    for (int i = kCount - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "big/%06d", i);
        const int fd = ::open(name, O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    int seen = 0;
    bool ordered = true;
    walkFolder("big", false, [&](WalkStep&& s) {
        char name[32];
        std::snprintf(name, sizeof name, "big/%06d", seen);
        ordered = ordered && s.kind == WalkStep::Kind::File && s.name == name;
        ++seen;
        return true;
    });
    EXPECT_EQ(seen, kCount);
    EXPECT_TRUE(ordered);
}

// What a walked file is read through when it must be read again: only a
// regular file, judged by the descriptor opened for it without waiting, and
// read with blocking reads; anything else is closed unread.
TEST_F(FolderWalkTest, OpenRegularFileKeepsOnlyARegularFile) {
    make({{Entry::Kind::File, "file", ""},
          {Entry::Kind::Link, "link", "file"},
          {Entry::Kind::Fifo, "fifo", ""},
          {Entry::Kind::Link, "zero", "/dev/zero"},
          {Entry::Kind::Folder, "folder", ""}});
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* path;
        bool opened;
        bool notRegular;
        int error;
    };
    for (const Case& c :
         {Case{"file", true, false, 0}, Case{"link", true, false, 0}, Case{"fifo", false, true, 0},
          Case{"zero", false, true, 0}, Case{"/dev/null", false, true, 0}, Case{"folder", false, true, 0},
          Case{"socket", false, true, 0}, Case{"missing", false, false, ENOENT}}) {
        const os::Opened o = os::openRegularFile(c.path);
        EXPECT_EQ(o.fd >= 0, c.opened) << c.path;
        EXPECT_EQ(o.notRegular, c.notRegular) << c.path;
        EXPECT_EQ(o.error, c.error) << c.path;
        if (o.fd < 0) continue;
        EXPECT_EQ(::fcntl(o.fd, F_GETFL) & O_NONBLOCK, 0) << c.path << ": read with blocking reads";
        char bytes[16] = {};
        EXPECT_EQ(os::readSome(o.fd, bytes, sizeof bytes), 4) << c.path;
        EXPECT_EQ(std::string(bytes), "file") << c.path;
        os::closeFile(o.fd);
    }
    ::close(socket);
}

}  // namespace
