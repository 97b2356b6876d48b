// One listed entry checked against its file: every status, the algorithm
// that matched and the bytes read, as velko-crc32sum -c and the list window
// both take them from checkEntry.
#include "engine/EntryCheck.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Candidates.h"
#include "engine/ChecksumLines.h"
#include "engine/Digest.h"
#include "engine/System.h"
#include "tests/engine/CaseName.h"
#include "tests/engine/Scratch.h"

namespace {

// The expected digits come from the engine's own digestHex, so these cases prove which candidate
// checkEntry picks and what it reports, not that a digest is computed correctly; only the CRC-32
// gets an independent computation.
std::string hexOf(DigestAlgorithm a, const std::string& bytes) {
    return digestHex(a, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The CRC-32 bit by bit, independent of the engine's tables and kernels.
std::string crcOf(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // Eight digits and the terminator; %08X keeps leading zeros, so the text always has the eight
    // digits of a CRC-32 entry.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", ~crc);
    return text;
}

// An entry for name as an untagged line with these digits would give it:
// every candidate of their length this system computes, the most likely
// first (as velko-crc32sum -c and ListCheck give it).
ListedEntry entryFor(const std::string& path, const std::string& name, const std::string& digits) {
    ListEntry line;
    line.name = name;
    line.digits = digits;
    ListedEntry e;
    // The path is where the file is looked up first and the name is what the list calls it;
    // neither has to exist, which the missing cases rely on.
    e.path = path;
    e.name = name;
    e.expected = digits;
    e.candidates = computable(listedCandidates(line)).computed;
    return e;
}

// Must stay above kCases: the rows call kBytes.size() while they are initialized, and within one
// source file that happens in order of definition. The text is 20 bytes long.
const std::string kBytes = "the quick brown fox\n";

// Rows fill these fields by position and may stop after bytes, so a new field belongs at the end
// with a default value.
struct Case {
    const char* label;
    // Makes the files in the folder and gives the entry to check.
    std::function<ListedEntry(const Scratch&)> make;
    EntryStatus status;
    // Empty for the CRC-32 rows, matching or not, and for entries whose file could not be read.
    std::optional<DigestAlgorithm> algorithm;
    std::uint64_t bytes;
    // A positive value is an errno, kNotRegularFile marks a refused kind of file, and 0 means no
    // error.
    int number = 0;
    FileKinds kinds = FileKinds::Any;
    bool atFallback = false;
    // What the case computes besides SHA-256 (Windows' CNG may lack it).
    std::optional<DigestAlgorithm> needs = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share Case's namespace; without
// it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const Case kCases[] = {
    {"SHA-256 that matches",
     [](const Scratch& s) {
         return entryFor(s.write("a.iso", kBytes), "a.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
     },
     EntryStatus::Ok, DigestAlgorithm::Sha256, kBytes.size()},
    {"64 digits that only SHA3-256 makes, found in the second read",
     [](const Scratch& s) {
         // SHA-256 also has 64 digits and comes first, so it has to fail before SHA3-256 is found.
         // The bytes expected are still the file's size, 20 and not 40, however often it is read.
         return entryFor(s.write("a.iso", kBytes), "a.iso", hexOf(DigestAlgorithm::Sha3_256, kBytes));
     },
     EntryStatus::Ok, DigestAlgorithm::Sha3_256, kBytes.size(), 0, FileKinds::Any, false, DigestAlgorithm::Sha3_256},
    {"128 digits of BLAKE2b in upper case",
     [](const Scratch& s) {
         std::string digits = hexOf(DigestAlgorithm::Blake2b512, kBytes);
         // The cast to unsigned char is needed because toupper is undefined for negative char
         // values. The row passes only if digits are compared without regard to case.
         for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return entryFor(s.write("a.iso", kBytes), "a.iso", digits);
     },
     EntryStatus::Ok, DigestAlgorithm::Blake2b512, kBytes.size(), 0, FileKinds::Any, false,
     DigestAlgorithm::Blake2b512},
    {"a CRC-32 in lower case",
     [](const Scratch& s) {
         std::string digits = crcOf(kBytes);
         for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return entryFor(s.write("a.sfv-file", kBytes), "a.sfv-file", digits);
     },
     EntryStatus::Ok, std::nullopt, kBytes.size()},
    {"FAILED names the most likely algorithm",
     [](const Scratch& s) { return entryFor(s.write("a.iso", kBytes), "a.iso", std::string(64, '0')); },
     EntryStatus::Failed, DigestAlgorithm::Sha256, kBytes.size()},
    {"a CRC-32 that does not match",
     [](const Scratch& s) { return entryFor(s.write("a.iso", kBytes), "a.iso", "00000000"); }, EntryStatus::Failed,
     std::nullopt, kBytes.size()},
    {"missing",
     [](const Scratch& s) { return entryFor(s.path("gone.iso"), "gone.iso", hexOf(DigestAlgorithm::Sha256, kBytes)); },
     EntryStatus::Missing, std::nullopt, 0, ENOENT},
    {"a folder cannot be read",
     [](const Scratch& s) {
         // Something does exist at this path, so the status is Unreadable with EISDIR rather than
         // Missing.
         return entryFor(s.folder("folder.iso"), "folder.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
     },
     EntryStatus::Unreadable, std::nullopt, 0, EISDIR},
    {"the list's folder when nothing is where it is looked up first",
     [](const Scratch& s) {
         // Nothing is created under elsewhere, so only the fallback can give the bytes, and
         // atFallback has to say so.
         ListedEntry e = entryFor(s.path("elsewhere/a.iso"), "a.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
         e.fallback = s.write("list-folder/a.iso", kBytes);
         return e;
     },
     EntryStatus::Ok, DigestAlgorithm::Sha256, kBytes.size(), 0, FileKinds::Any, true},
    {"missing from both",
     [](const Scratch& s) {
         // When the fallback is missing too, atFallback stays false and the error is the plain
         // ENOENT.
         ListedEntry e = entryFor(s.path("elsewhere/a.iso"), "a.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
         e.fallback = s.path("list-folder/a.iso");
         return e;
     },
     EntryStatus::Missing, std::nullopt, 0, ENOENT},
    {"a name written with backslashes, found with slashes",
     [](const Scratch& s) {
         // On POSIX a backslash is an ordinary character in a file name, so the path as written
         // names nothing there and only the spelling with slashes finds this file. That still
         // counts as the first place, not the fallback.
         s.write("sub/dir/a.iso", kBytes);
         return entryFor(s.path("sub\\dir\\a.iso"), "sub\\dir\\a.iso", hexOf(DigestAlgorithm::Sha512, kBytes));
     },
     EntryStatus::Ok, DigestAlgorithm::Sha512, kBytes.size()},
    {"a backslash name in the list's folder",
     [](const Scratch& s) {
         // Both rules at once: the first place holds neither spelling, and the fallback holds only
         // the one with slashes.
         ListedEntry e = entryFor(s.path("elsewhere/sub\\a.iso"), "sub\\a.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
         s.write("list-folder/sub/a.iso", kBytes);
         e.fallback = s.path("list-folder/sub\\a.iso");
         return e;
     },
     EntryStatus::Ok, DigestAlgorithm::Sha256, kBytes.size(), 0, FileKinds::Any, true},
    {"an empty file",
     [](const Scratch& s) { return entryFor(s.write("empty", ""), "empty", hexOf(DigestAlgorithm::Md5, "")); },
     EntryStatus::Ok, DigestAlgorithm::Md5, 0},
#ifndef _WIN32
    {"a FIFO with a SHA3-256 line: read once for every candidate",
     [](const Scratch& s) {
         const std::string fifo = s.path("pipe");
         // EXPECT rather than ASSERT, because a fatal assertion returns void and this lambda has
         // to return an entry.
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
         // One writer, once, already waiting when the check starts, as a
         // producer waits: a second read would find no bytes to match.
         std::thread([fifo] { std::ofstream(fifo, std::ios::binary) << kBytes; }).detach();
         // Gives the writer time to reach its open, which blocks until a reader comes. The thread
         // is detached, so it holds its own copy of the path and not a reference to this lambda's
         // local.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         return entryFor(fifo, "pipe", hexOf(DigestAlgorithm::Sha3_256, kBytes));
     },
     EntryStatus::Ok, DigestAlgorithm::Sha3_256, kBytes.size()},
    {"a FIFO where only a regular file is read",
     [](const Scratch& s) {
         const std::string fifo = s.path("pipe");
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
         // The digits are the right ones for kBytes, but no writer is started: the FIFO has to be
         // refused by its kind, without waiting for data.
         return entryFor(fifo, "pipe", hexOf(DigestAlgorithm::Sha256, kBytes));
     },
     EntryStatus::NotRegular, std::nullopt, 0, kNotRegularFile, FileKinds::RegularOnly},
    {"a path through a file",
     [](const Scratch& s) {
         // A regular file stands where a folder is needed, which the system reports as ENOTDIR and
         // not ENOENT, hence Unreadable instead of Missing.
         s.write("file", kBytes);
         return entryFor(s.path("file/a.iso"), "file/a.iso", hexOf(DigestAlgorithm::Sha256, kBytes));
     },
     EntryStatus::Unreadable, std::nullopt, 0, ENOTDIR},
#endif
};

class EntryCheckCases : public ::testing::TestWithParam<Case> {};

TEST_P(EntryCheckCases, StatusAlgorithmAndBytes) {
    const Case& c = GetParam();
    // Comes before make, which would otherwise ask the engine for a digest it does not compute
    // here.
    if (c.needs && !digestAvailable(*c.needs)) GTEST_SKIP() << digestDisplayName(*c.needs) << " is not computed here";
    // Has to outlive checkEntry, since the entry holds only paths to the files made in this
    // folder.
    const Scratch scratch;
    const ListedEntry entry = c.make(scratch);
    const EntryResult r = checkEntry(entry, {}, c.kinds);
    EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(c.status)) << r.problem;
    EXPECT_EQ(r.algorithm, c.algorithm);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.atFallback, c.atFallback);
    // Unreadable and missing entries carry the system's words for their error.
    const std::string words = c.number > 0                ? os::errorText(c.number)
                            : c.number == kNotRegularFile ? std::string("not a regular file")
                                                          : std::string();
    // For OK and FAILED alike the words are empty: a mismatch is a verdict, not a problem with
    // reading.
    EXPECT_EQ(r.problem, words);
}

// GoogleTest requires the names made from the labels to be unique, so two rows must not have
// labels that caseName turns into the same text.
INSTANTIATE_TEST_SUITE_P(Every, EntryCheckCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseName(info.param.label); });

// A reading stopped by its question leaves no verdict: neither OK nor FAILED.
TEST(EntryCheck, AStoppedReadingIsNoVerdict) {
    const Scratch scratch;
    // Large enough that the reading asks at least three times before it ends; a file read in one
    // or two blocks would finish with a verdict.
    const std::string big(1 << 20, 'x');
    const ListedEntry entry = entryFor(scratch.write("big", big), "big", hexOf(DigestAlgorithm::Sha256, big));
    int asked = 0;
    // Counts each question and answers yes to the first and second, then no to the third, so asked
    // ends at exactly 3 if nothing is asked after the refusal.
    const ReadHook stop{[](void* context, const ReadProgress&) { return ++*static_cast<int*>(context) < 3; }, &asked};
    const EntryResult r = checkEntry(entry, stop);
    EXPECT_EQ(r.status, EntryStatus::Stopped);
    EXPECT_EQ(asked, 3);
    // Bytes were read before the stop, yet a stopped entry reports none.
    EXPECT_EQ(r.bytes, 0u);
}

#ifdef __linux__
// A file in /sys states a size of a page and holds less: it is read again, to
// its end, and matches what it holds.
TEST(EntryCheck, AFileThatEndsBeforeItsStatedSizeIsReadToItsEnd) {
    const std::string file = "/sys/devices/system/cpu/online";
    std::ifstream in(file, std::ios::binary);
    if (!in) GTEST_SKIP() << file << " cannot be read here";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // A file without a stated size counts as 0 here and fails the assertion, since the case means
    // nothing unless the stated size is too large.
    ASSERT_GT(os::regularFileSize(file).value_or(0), bytes.size()) << "it states more than it holds";
    // Both have 64 digits: SHA-256 is the first candidate and SHA3-256 a later one, so the short
    // file is checked for each position.
    for (const DigestAlgorithm a : {DigestAlgorithm::Sha256, DigestAlgorithm::Sha3_256}) {
        const EntryResult r = checkEntry(entryFor(file, "online", hexOf(a, bytes)));
        EXPECT_EQ(r.status, EntryStatus::Ok) << r.problem;
        EXPECT_EQ(r.algorithm, a);
        EXPECT_EQ(r.bytes, bytes.size());
    }
    // The CRC-32 is checked separately because its result names no algorithm to compare.
    const EntryResult crc = checkEntry(entryFor(file, "online", crcOf(bytes)));
    EXPECT_EQ(crc.status, EntryStatus::Ok) << crc.problem;
}
#endif

}  // namespace
