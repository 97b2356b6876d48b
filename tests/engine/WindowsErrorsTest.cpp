#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/WindowsErrors.h"
#include "engine/testing/EngineTesting.h"

namespace {

// The Windows build prints these words; they must be Linux's own, letter for
// letter, or the two builds' messages differ.
#ifndef _WIN32
TEST(WindowsErrors, WordsAreTheLinuxCLibrarys) {
    for (int number : windowserrors::knownNumbers())
        EXPECT_STREQ(windowserrors::linuxText(number), std::strerror(number)) << number;
    EXPECT_EQ(windowserrors::kNoEntry, ENOENT);
    EXPECT_EQ(windowserrors::kIsDirectory, EISDIR);
    EXPECT_EQ(windowserrors::kInvalidSequence, EILSEQ);
}
#endif

TEST(WindowsErrors, EveryCodeGivesANumberWithWords) {
    // Codes the table names, codes it does not, and the extremes.
    for (std::uint32_t code : {0u, 1u, 2u, 3u, 5u, 32u, 109u, 123u, 206u, 1113u, 1921u, 9999u, 0xFFFFFFFFu}) {
        const windowserrors::Errno e = windowserrors::fromWindowsCode(code);
        ASSERT_NE(e.text, nullptr) << code;
        EXPECT_STREQ(e.text, windowserrors::linuxText(e.number)) << code;
    }
}

TEST(WindowsErrors, UnknownWindowsCodesAreInputOutputErrors) {
    const windowserrors::Errno e = windowserrors::fromWindowsCode(9999);
    EXPECT_EQ(e.number, 5);
    EXPECT_STREQ(e.text, "Input/output error");
}

}  // namespace
