// A whole list checked for a window: results handed on in list order with
// many readers, names listed twice (also after the fact), a BAD signature,
// progress, and a stop in the middle of a long file that leaves no thread.
#include "engine/ListCheck.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/ThreadsEnded.h"
#include "engine/Digest.h"
#include "tests/engine/CaseName.h"
#include "tests/engine/Scratch.h"

namespace {

using namespace std::chrono_literals;

std::string sha256(const std::string& bytes) {
    return digestHex(DigestAlgorithm::Sha256, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// "f7", appended piece by piece: GCC 12 warns of an overlap that cannot be
// (-Wrestrict) when a literal and a number are joined with operator+.
std::string fileName(std::size_t i, const char* ending = "") {
    std::string name = "f";
    name += std::to_string(i);
    name += ending;
    return name;
}

// What run() handed on, kept as a window keeps it.
struct Handed {
    ListRows rows;
    std::vector<std::size_t> updates;
    ListCheck::Summary summary;
};

Handed checkList(const std::string& list, const std::string& folder, CheckWords::Settings settings = {},
                 unsigned jobs = 0) {
    ListCheck::Request request;
    request.source = memoryListSource(list);
    request.shape = shapeOf(list);
    request.lookIn = folder;
    request.settings = settings;
    request.jobs = jobs;
    ListCheck check(std::move(request));
    Handed h;
    ListCheck::Events events;
    events.entry = [&h](const ListCheck::Entry& e) {
        EXPECT_EQ(e.row, h.rows.size()) << "rows come in list order";
        h.rows.add(e);
    };
    events.listedTwice = [&h](std::size_t row) {
        EXPECT_LT(row, h.rows.size()) << "only a row handed on already is updated";
        h.updates.push_back(row);
        h.rows.markListedTwice(row);
    };
    events.malformed = [&h](std::size_t line) { h.rows.addMalformed(line); };
    h.summary = check.run(events);
    return h;
}

// Later files are smaller, so with many readers they finish first; each
// file's name says whether its line matches.
TEST(ListCheck, ResultsComeInListOrderWithManyReaders) {
    const Scratch scratch;
    std::string list;
    std::uint64_t total = 0;
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) {
        const std::string bytes((kFiles - i) * 97, static_cast<char>('a' + i % 26));
        const std::string name = fileName(i, i % 7 == 3 ? ".bad" : ".good");
        scratch.write(name, bytes);
        total += bytes.size();
        list += (i % 7 == 3 ? std::string(64, '0') : sha256(bytes)) + "  " + name + "\n";
    }
    for (const unsigned jobs : {1u, 16u}) {
        const Handed h = checkList(list, scratch.path(), {}, jobs);
        ASSERT_EQ(h.rows.size(), static_cast<std::size_t>(kFiles)) << jobs << " jobs";
        for (std::size_t i = 0; i < h.rows.size(); ++i) {
            const ListRows::Row row = h.rows[i];
            EXPECT_EQ(row.line, i + 1);
            EXPECT_EQ(row.name, fileName(i, i % 7 == 3 ? ".bad" : ".good"));
            EXPECT_EQ(row.status, i % 7 == 3 ? EntryStatus::Failed : EntryStatus::Ok) << row.name;
            EXPECT_EQ(row.algorithm, DigestAlgorithm::Sha256);
        }
        EXPECT_EQ(h.summary.counts.ok + h.summary.counts.failed, static_cast<std::size_t>(kFiles));
        EXPECT_EQ(h.summary.bytes, total);
        EXPECT_FALSE(h.summary.end.passed);
        EXPECT_EQ(h.summary.end.warnings, std::vector<std::string>{"WARNING: 57 computed checksums did NOT match"});
    }
}

// The first files' sizes are looked up ahead, the others' learnt as they
// are opened; once the list is read, every size is known. An empty file and
// a missing one are sized as what they hold.
TEST(ListCheck, ProgressCountsTheWholeListOnceItIsRead) {
    const Scratch scratch;
    std::string list;
    std::uint64_t total = 0;
    constexpr std::size_t kFiles = 700;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string bytes(i == 600 ? 0 : 1000 + i, 'x');
        if (i != 650) scratch.write(fileName(i), bytes);
        total += i == 650 ? 0 : bytes.size();
        list += sha256(bytes) + "  " + fileName(i) + "\n";
    }
    ListCheck::Request request;
    request.source = memoryListSource(list);
    request.listSize = list.size();
    request.lookIn = scratch.path();
    ListCheck check(std::move(request));
    const ListCheck::Progress before = check.progress();
    EXPECT_FALSE(before.running);
    EXPECT_EQ(before.found, 0u);
    check.run({});
    const ListCheck::Progress after = check.progress();
    EXPECT_FALSE(after.running);
    EXPECT_TRUE(after.allFound);
    EXPECT_EQ(after.found, kFiles);
    EXPECT_EQ(after.done, kFiles);
    EXPECT_EQ(after.sized, kFiles);
    EXPECT_EQ(after.bytesKnown, total);
    EXPECT_EQ(after.bytesDone, total);
    EXPECT_EQ(after.estimatedTotal(), total);
    EXPECT_EQ(after.listBytesRead, list.size());
    EXPECT_EQ(after.current, "");
}

// Halfway through the list, the files not sized yet are taken as large as
// the others on average.
TEST(ListCheck, TheTotalOfAListHalfReadIsEstimated) {
    ListCheck::Progress p;
    p.found = 10;
    p.sized = 8;
    p.bytesKnown = 8000;
    p.listBytesRead = 500;
    p.listSize = 1000;
    EXPECT_EQ(p.estimatedTotal(), 20000u) << "20 entries in all, of 1000 bytes on average";
    p.allFound = true;
    EXPECT_EQ(p.estimatedTotal(), 10000u);
    p.sized = 10;
    EXPECT_EQ(p.estimatedTotal(), 8000u);
}

// Rows of one name: its lines' checksums (G: matches, B: does not, C: a
// CRC-32 that does not) and which rows say "listed twice".
struct TwiceCase {
    const char* label;
    std::string checksums;
    std::vector<bool> listedTwice;
    std::size_t others = 0;  // other names between the first line and the rest
};

void PrintTo(const TwiceCase& c, std::ostream* os) { *os << c.label; }

class ListedTwice : public ::testing::TestWithParam<TwiceCase> {};

TEST_P(ListedTwice, EveryRowOfANameThatContradictsItselfSaysSo) {
    const TwiceCase& c = GetParam();
    const Scratch scratch;
    const std::string bytes = "the file's bytes";
    scratch.write("a.iso", bytes);
    scratch.write("other", "x");
    const auto line = [&](char kind) {
        switch (kind) {
            case 'G': return sha256(bytes) + "  a.iso\n";
            case 'B': return std::string(64, 'b') + "  a.iso\n";
            default: return std::string("0badc0de  a.iso\n");
        }
    };
    std::string list = line(c.checksums.front());
    for (std::size_t i = 0; i < c.others; ++i) list += sha256("x") + "  other\n";
    for (std::size_t i = 1; i < c.checksums.size(); ++i) list += line(c.checksums[i]);
    const Handed h = checkList(list, scratch.path(), {}, 4);
    std::vector<bool> said;
    for (std::size_t row = 0; row < h.rows.size(); ++row)
        if (h.rows[row].name == "a.iso") said.push_back(h.rows[row].listedTwice);
    EXPECT_EQ(said, c.listedTwice);
    std::size_t twice = 0;
    for (const bool b : c.listedTwice) twice += b;
    EXPECT_EQ(h.summary.listedTwice, twice);
    // A name listed twice far apart: the first row was handed on long
    // before the second was read, and is updated.
    if (c.others > 0 && twice > 0) {
        EXPECT_EQ(h.updates, std::vector<std::size_t>{0});
    }
    EXPECT_LT(h.updates.size(), c.checksums.size()) << "never the row that makes the name listed twice";
    for (const std::size_t row : h.updates) EXPECT_EQ(h.rows[row].name, "a.iso");
}

const TwiceCase kTwice[] = {
    {"the matching one first", "GB", {true, true}},
    {"the other one first", "BG", {true, true}},
    {"the same checksum twice", "GG", {false, false}},
    {"a CRC-32 and a SHA-256 are of different kinds", "GC", {false, false}},
    {"three rows, the third contradicts", "GGB", {true, true, true}},
    {"far apart, the matching one first", "GB", {true, true}, 1500},
    {"far apart, the other one first", "BG", {true, true}, 1500},
    {"far apart, agreeing", "GG", {false, false}, 1500},
};

INSTANTIATE_TEST_SUITE_P(Every, ListedTwice, ::testing::ValuesIn(kTwice),
                         [](const auto& info) { return caseName(info.param.label); });

// Among many names (the table of names grows several times), only the two
// rows of the one name listed twice say so.
TEST(ListCheck, OneNameListedTwiceAmongTwentyThousand) {
    const Scratch scratch;
    std::string list;
    for (std::size_t i = 0; i < 20000; ++i) list += sha256(fileName(i)) + "  " + fileName(i) + "\n";
    list += std::string(64, '0') + "  " + fileName(17) + "\n";
    const Handed h = checkList(list, scratch.path(), {}, 4);
    ASSERT_EQ(h.rows.size(), 20001u);
    std::vector<std::size_t> twice;
    for (std::size_t row = 0; row < h.rows.size(); ++row) {
        EXPECT_EQ(h.rows[row].status, EntryStatus::Missing);
        EXPECT_EQ(h.rows[row].name, fileName(row == 20000 ? 17 : row));
        if (h.rows[row].listedTwice) twice.push_back(row);
    }
    EXPECT_EQ(twice, (std::vector<std::size_t>{17, 20000}));
    EXPECT_EQ(h.updates, std::vector<std::size_t>{17});
}

// After a BAD signature no file is read: a FIFO without a writer would hold
// a reading for ever, a missing file would be missing.
TEST(ListCheck, ABadSignatureLeavesEveryEntryNotChecked) {
    const Scratch scratch;
    scratch.write("a.iso", "abc");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(scratch.path("pipe").c_str(), 0600), 0);
#endif
    const std::string list =
        sha256("abc") + "  a.iso\n" + sha256("") + "  pipe\n" + sha256("") + "  gone\nnot a line\n";
    CheckWords::Settings bad;
    bad.signatureBad = true;
    const Handed h = checkList(list, scratch.path(), bad);
    ASSERT_EQ(h.rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.rows[i].status, EntryStatus::NotChecked) << h.rows[i].name;
        EXPECT_EQ(h.rows[i].bytes, 0u);
    }
    EXPECT_EQ(h.summary.counts.notChecked, 3u);
    EXPECT_EQ(h.summary.counts.malformed, 0u) << "nothing more is said of a list whose files are not read";
    EXPECT_FALSE(h.summary.end.passed);
    EXPECT_EQ(h.summary.end.warnings,
              std::vector<std::string>{"WARNING: 3 listed files were not checked: the list's signature is BAD"});
    const ListRows::Report report = h.rows.report(h.summary, bad, "SUMS");
    EXPECT_EQ(report.lines,
              "a.iso: FAILED (not checked: the list's signature is BAD)\n"
              "pipe: FAILED (not checked: the list's signature is BAD)\n"
              "gone: FAILED (not checked: the list's signature is BAD)\n");
}

#ifndef _WIN32
// A stop while a 4 GiB file is read: run() returns within 250 ms, no thread
// is left, and the rows handed on before it are kept; nothing after the
// stopped file is handed on, though a later file may have been read.
TEST(ListCheck, AStopInTheMiddleOfALongFileEndsEveryReadingAtOnce) {
    const Scratch scratch;
    scratch.write("first", "1");
    const std::string big = scratch.write("big.iso", "");
    std::filesystem::resize_file(big, std::uint64_t{4} << 30);
    struct stat st {};
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    if (st.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "the temporary folder keeps no sparse files";
    scratch.write("last", "3");
    const std::string list =
        sha256("1") + "  first\n" + std::string(64, 'a') + "  big.iso\n" + sha256("3") + "  last\n";
    ListCheck::Request request;
    request.source = memoryListSource(list);
    request.lookIn = scratch.path();
    ListCheck check(std::move(request));
    // The threads there before (a thread sanitizer's own, once any thread
    // has been made).
    std::thread([] {}).join();
    const std::vector<std::string> before = otherThreads();
    ListRows rows;
    ListCheck::Summary summary;
    std::thread running([&] {
        ListCheck::Events events;
        events.entry = [&rows](const ListCheck::Entry& e) { rows.add(e); };
        summary = check.run(events);
    });
    // Until the big file is well under way.
    ListCheck::Progress p;
    for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        p = check.progress();
        if (p.current == "big.iso" && p.currentDone > (64u << 20)) break;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(p.current, "big.iso");
    EXPECT_EQ(p.currentSize, std::uint64_t{4} << 30);
    EXPECT_GE(p.bytesKnown, std::uint64_t{4} << 30);
    EXPECT_TRUE(p.running);
    const auto asked = std::chrono::steady_clock::now();
    check.stop();
    running.join();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, 250ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(otherThreads(), before) << "no reader is left once run() has returned";
    EXPECT_TRUE(summary.stopped);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "first");
    EXPECT_EQ(rows[0].status, EntryStatus::Ok);
    EXPECT_LT(check.progress().bytesDone, std::uint64_t{4} << 30);
    EXPECT_FALSE(check.progress().running);
    EXPECT_TRUE(summary.end.warnings.empty()) << "a stopped check passes no verdict on the list";
}
#endif

TEST(ListCheck, AStopBeforeTheRunReadsNothing) {
    const Scratch scratch;
    scratch.write("a", "a");
    const std::string list = sha256("a") + "  a\n";
    ListCheck::Request request;
    request.source = memoryListSource(list);
    request.lookIn = scratch.path();
    ListCheck check(std::move(request));
    check.stop();
    std::size_t handed = 0;
    ListCheck::Events events;
    events.entry = [&handed](const ListCheck::Entry&) { ++handed; };
    const ListCheck::Summary s = check.run(events);
    EXPECT_EQ(handed, 0u);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(summaryWords(s), "0 files; stopped");
}

TEST(ListCheck, TheSummaryInWords) {
    const Scratch scratch;
    scratch.write("a", "a");
    scratch.write("b", "b");
    const std::string list = sha256("a") + "  a\n" + std::string(64, '0') + "  b\n" + sha256("") +
                             "  gone\nnonsense\n" + sha256("b") + "  b\n";
    const Handed h = checkList(list, scratch.path());
    EXPECT_EQ(summaryWords(h.summary),
              "4 files: 2 OK, 1 FAILED, 1 missing, 2 listed twice, 1 line improperly formatted");
    EXPECT_EQ(h.rows.malformedLines(), std::vector<std::size_t>{4});
}

// Names beyond the first chunk of names, and one as long as a line may be.
TEST(ListRows, KeepsEveryNameOfAMillionRowsList) {
    ListRows rows;
    const std::string longest(ListLineSplitter::kMaxLine - 70, 'n');
    const auto nameOf = [&longest](std::size_t i) {
        return i == 60000 ? longest : fileName(i, "-a-name-of-some-forty-bytes-in-a-folder");
    };
    for (std::size_t i = 0; i < 100000; ++i) {
        const std::string name = nameOf(i);
        ListCheck::Entry e;
        e.row = i;
        e.line = i + 1;
        e.name = name;
        e.status = EntryStatus::Ok;
        rows.add(e);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].name, nameOf(i)) << i;
        ASSERT_EQ(rows[i].line, i + 1);
    }
}

// The rows a window keeps: every field back as it was handed on.
TEST(ListRows, KeepsEveryFieldOfARow) {
    ListRows rows;
    ListCheck::Entry e;
    e.line = 7;
    e.name = "sub/name with spaces";
    e.status = EntryStatus::Unreadable;
    e.problem = "Is a directory";
    e.atFallback = true;
    rows.add(e);
    ListCheck::Entry ok;
    ok.row = 1;
    ok.line = 9;
    ok.name = "b";
    ok.status = EntryStatus::Ok;
    ok.algorithm = DigestAlgorithm::Blake2b512;
    ok.bytes = std::uint64_t{5} << 32;
    rows.add(ok);
    rows.add(e);
    rows.markListedTwice(1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].line, 7u);
    EXPECT_EQ(rows[0].name, "sub/name with spaces");
    EXPECT_EQ(rows[0].status, EntryStatus::Unreadable);
    EXPECT_EQ(rows[0].problem, "Is a directory");
    EXPECT_EQ(rows[0].algorithm, std::nullopt);
    EXPECT_TRUE(rows[0].atFallback);
    EXPECT_FALSE(rows[0].listedTwice);
    EXPECT_EQ(rows[1].name, "b");
    EXPECT_EQ(rows[1].algorithm, DigestAlgorithm::Blake2b512);
    EXPECT_EQ(rows[1].bytes, std::uint64_t{5} << 32);
    EXPECT_EQ(rows[1].problem, "");
    EXPECT_TRUE(rows[1].listedTwice);
    EXPECT_FALSE(rows[1].atFallback);
    EXPECT_EQ(rows[2].name, rows[0].name);
    EXPECT_EQ(rows[2].problem, rows[0].problem);
}

}  // namespace
