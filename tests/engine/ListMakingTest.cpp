// Making a checksum list: names relative to the folder it is saved in, the
// lines handed on in walk order, the list itself left out, and the file
// written whole, never over another unless told.
#include "engine/ListMaking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Digest.h"
#include "engine/System.h"
#include "tests/engine/Scratch.h"

namespace {

// Read in binary, so line breaks are compared byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The expected digest comes from the engine's own digestHex, so the tests built on it check the
// layout, names and order of the lines rather than the hash itself.
std::string sha256(const std::string& bytes) {
    return digestHex(DigestAlgorithm::Sha256, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// One row: the file's path, the folder the list is saved in, and the name the list must then give
// the file.
struct NameCase {
    const char* path;
    const char* folder;
    const char* name;
};

class NameInList : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameInList, IsThePathFromTheListsFolder) {
    const NameCase& c = GetParam();
    EXPECT_EQ(nameInList(c.path, c.folder), c.name) << c.path << " in " << c.folder;
}

// Paths are compared by whole components after "//", "." and ".." are resolved: "/home/a/dlx" is
// not inside "/home/a/dl" though it begins with the same letters, so its file becomes
// "../dlx/x.iso". "/x.iso" seen from "/home/a/dl" needs one ".." for each of three folders. Where
// one path is absolute and the other relative, or the folder is empty or itself starts with "..",
// the path is kept as given. On Windows case is ignored and another drive keeps the full path;
// elsewhere case counts and a backslash is part of the name.
const NameCase kNames[] = {
    {"/home/a/dl/x.iso", "/home/a/dl", "x.iso"},
    {"/home/a/dl/x.iso", "/home/a/dl/", "x.iso"},
    {"/home/a/dl/sub/x.iso", "/home/a/dl", "sub/x.iso"},
    {"/home/a/dl//sub/./x.iso", "/home/a/./dl", "sub/x.iso"},
    {"/home/a/other/x.iso", "/home/a/dl", "../other/x.iso"},
    {"/x.iso", "/home/a/dl", "../../../x.iso"},
    {"/home/a/dl/sub/../x.iso", "/home/a/dl", "x.iso"},
    {"/home/a/dlx/x.iso", "/home/a/dl", "../dlx/x.iso"},
    {"dir/x.iso", "", "dir/x.iso"},
    {"dir/x.iso", "dir", "x.iso"},
    {"/home/a/x.iso", "relative", "/home/a/x.iso"},
    {"x.iso", "../elsewhere", "x.iso"},
#ifdef _WIN32
    {"C:\\Users\\a\\dl\\x.iso", "c:\\users\\A\\DL", "x.iso"},
    {"C:\\Users\\a\\dl\\sub\\x.iso", "C:/Users/a/dl", "sub/x.iso"},
    {"D:\\x.iso", "C:\\Users", "D:\\x.iso"},
#else
    {"/home/a/DL/x.iso", "/home/a/dl", "../DL/x.iso"},
    {"/home/a/dl/back\\slash", "/home/a/dl", "back\\slash"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Every, NameInList, ::testing::ValuesIn(kNames));

// What run() handed on.
struct Made {
    std::string list;                // the lines, in order
    std::vector<std::string> names;  // of the lines
    std::vector<std::string> notes;
    ListMaking::Summary summary;
};

// Runs a request to its end and gathers what the item event hands over. The callback appends to m
// without a lock, so it relies on items coming one at a time.
Made make(ListMaking::Request request) {
    ListMaking making(std::move(request));
    Made m;
    ListMaking::Events events;
    events.item = [&m](const ListMaking::Item& item) {
        m.list += item.line;
        // An item may carry a note and no line. Its name is left out here, so names matches the
        // lines in list one to one.
        if (!item.line.empty()) m.names.emplace_back(item.name);
        if (!item.note.empty()) m.notes.emplace_back(item.note);
    };
    m.summary = making.run(events);
    return m;
}

TEST(ListMaking, AFolderListedInNameOrderRelativeToTheListsFolder) {
    const Scratch s;
    s.write("dl/b.iso", "bee");
    s.write("dl/a.iso", "a");
    s.write("dl/sub/z", "zed");
    s.write("dl/sub/A", "upper");
    s.write("dl/SHA256SUMS", "an old list, left out");
    s.write("loose.txt", "loose");
    ListMaking::Request r;
    // The order of the paths counts: all of dl comes before loose.txt, which lies one folder above
    // the list and so is named "../loose.txt".
    r.paths = {s.path("dl"), s.path("loose.txt")};
    r.saveFolder = s.path("dl");
    r.listFile = s.path("dl/SHA256SUMS");
    // With several jobs files may finish in any order; the lines must still come in walk order.
    r.jobs = 8;
    const Made m = make(r);
    EXPECT_EQ(m.names, (std::vector<std::string>{"a.iso", "b.iso", "sub/A", "sub/z", "../loose.txt"}));
    EXPECT_EQ(m.list, sha256("a") + "  a.iso\n" + sha256("bee") + "  b.iso\n" + sha256("upper") + "  sub/A\n" +
                          sha256("zed") + "  sub/z\n" + sha256("loose") + "  ../loose.txt\n");
    EXPECT_EQ(m.notes, std::vector<std::string>{});
    EXPECT_EQ(m.summary.listed, 5u);
    EXPECT_EQ(m.summary.failed, 0u);
    // 1 + 3 + 5 + 3 + 5 bytes for the five listed files. The 21 bytes of the old SHA256SUMS are
    // not counted.
    EXPECT_EQ(m.summary.bytes, 17u);
    EXPECT_FALSE(m.summary.stopped);
}

TEST(ListMaking, CrcThirtyTwoMakesSfvLines) {
    const Scratch s;
    s.write("f/abc.txt", "abc");
    s.write("f/digits", "123456789");
    ListMaking::Request r;
    r.paths = {s.path("f")};
    r.saveFolder = s.path("f");
    // No digest algorithm means CRC-32 in SFV form: the name first, then eight upper-case hex
    // digits.
    r.algorithm = std::nullopt;
    const Made m = make(r);
    EXPECT_EQ(m.list, "abc.txt 352441C2\ndigits CBF43926\n");
}

TEST(ListMaking, WhatCannotBeListedIsSaidInItsPlace) {
    const Scratch s;
    s.write("f/a", "a");
    // The leading blank is part of the name. It sorts before "a", yet an SFV line cannot hold it,
    // so it yields a note instead of a line.
    s.write("f/ b", "blank first");
    ListMaking::Request r;
    // "gone" is never created, so it fails with ENOENT after the folder's files are done.
    r.paths = {s.path("f"), s.path("gone")};
    r.saveFolder = s.path("f");
    r.algorithm = std::nullopt;
    const Made m = make(r);
    EXPECT_EQ(m.list, "a E8B7BE43\n");
    EXPECT_EQ(m.notes,
              (std::vector<std::string>{std::string(" b: ") + kSfvCannotHold, "../gone: " + os::errorText(ENOENT)}));
    // Both failures are counted, and neither keeps "a" from being listed.
    EXPECT_EQ(m.summary.failed, 2u);
}

TEST(ListMaking, ProgressCountsTheFilesOfTheWalk) {
    const Scratch s;
    // Names 100 to 129, each of 1000 bytes, which makes the 30000 bytes expected below.
    for (int i = 0; i < 30; ++i) s.write("f/" + std::to_string(100 + i), std::string(1000, 'x'));
    ListMaking::Request r;
    r.paths = {s.path("f")};
    r.saveFolder = s.path();
    ListMaking making(r);
    // Events with no item callback set must be accepted; progress is counted all the same.
    making.run({});
    const FilesProgress p = making.progress();
    EXPECT_EQ(p.found, 30u);
    EXPECT_EQ(p.done, 30u);
    EXPECT_EQ(p.bytesKnown, 30000u);
    EXPECT_EQ(p.bytesDone, 30000u);
    EXPECT_TRUE(p.allFound);
    EXPECT_FALSE(p.running);
}

TEST(ListMaking, AStopBeforeTheRunListsNothing) {
    const Scratch s;
    s.write("f/a", "a");
    ListMaking::Request r;
    r.paths = {s.path("f")};
    ListMaking making(r);
    // A stop asked for before run() must still hold once run() starts, not be reset by it.
    making.stop();
    std::size_t items = 0;
    ListMaking::Events events;
    events.item = [&items](const ListMaking::Item&) { ++items; };
    EXPECT_TRUE(making.run(events).stopped);
    EXPECT_EQ(items, 0u);
}

// Nothing is left beside the list but the list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
        names.push_back(e.path().filename().string());
    // directory_iterator gives entries in no set order, so they are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteListFile, WritesANewFileWhole) {
    const Scratch s;
    const std::string list = s.path("SHA256SUMS");
    const WriteResult r = writeListFile(list, "one line\n");
    EXPECT_TRUE(r.ok()) << r.words;
    EXPECT_EQ(readAll(list), "one line\n");
    // A temporary file left behind would show up as a second name.
    EXPECT_EQ(namesIn(s.path()), std::vector<std::string>{"SHA256SUMS"});
}

TEST(WriteListFile, AnExistingFileIsReplacedOnlyWhenTold) {
    const Scratch s;
    const std::string list = s.write("SHA256SUMS", "the old list\n");
    // Without the third argument an existing file is refused with EEXIST and keeps its old bytes.
    const WriteResult refused = writeListFile(list, "the new list\n");
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_EQ(refused.words, os::errorText(EEXIST));
    EXPECT_EQ(readAll(list), "the old list\n");
    EXPECT_EQ(namesIn(s.path()), std::vector<std::string>{"SHA256SUMS"}) << "no temporary file left";
    const WriteResult replaced = writeListFile(list, "the new list\n", true);
    EXPECT_TRUE(replaced.ok()) << replaced.words;
    EXPECT_EQ(readAll(list), "the new list\n");
    EXPECT_EQ(namesIn(s.path()), std::vector<std::string>{"SHA256SUMS"});
}

TEST(WriteListFile, AFolderThatIsNotThereIsSaid) {
    const Scratch s;
    // The missing folder is not created; the error and its words come back in the result.
    const WriteResult r = writeListFile(s.path("gone/SHA256SUMS"), "x\n");
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(r.words, os::errorText(ENOENT));
}

}  // namespace
