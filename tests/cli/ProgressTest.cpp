/*
 * Drives ProgressMeter with a clock the tests move by hand and a string that collects its output,
 * so no test waits or needs a terminal. A Fixture holds both, and the meter reaches them through
 * callbacks. A test moves the clock, reports bytes with advance() or reached(), and then checks
 * what visibleLine() makes of the collected text. The clock has to move before the bytes are
 * reported, or the meter sees them arrive with no time passed.
 */
#include <gtest/gtest.h>

#include "cli/Progress.h"
#include "tests/cli/TerminalLine.h"

using namespace crcsum;

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

struct Fixture {
    // In seconds; steps of 0.001 in the tests are milliseconds.
    double now = 100.0;
    std::string written;
    std::unique_ptr<ProgressMeter> start(std::optional<std::uint64_t> total, std::string label = "file.iso",
                                         int width = 80) {
        // Both callbacks capture this, so the Fixture must outlive the meter and stay where it is.
        // The tests declare it first, which destroys it last.
        return std::make_unique<ProgressMeter>(
            label, total, [this] { return now; }, [this](std::string_view t) { written += t; }, width);
    }
};

constexpr std::uint64_t MiB = 1 << 20;

// 100 steps of 0.009 s make 0.9 s, just short of the second after which the meter starts to draw,
// so finish() has nothing to erase either.
TEST(ProgressMeter, SaysNothingForAFileDoneWithinASecond) {
    Fixture f;
    auto meter = f.start(100 * MiB);
    for (int i = 0; i < 100; ++i) {
        f.now += 0.009;
        meter->advance(MiB);
    }
    meter->finish();
    EXPECT_EQ(f.written, "");
}

TEST(ProgressMeter, AfterASecondShowsPercentAndSpeedThenErasesItself) {
    Fixture f;
    auto meter = f.start(400 * MiB);
    for (int i = 0; i < 200; ++i) {  // 200 MiB in 2 s
        f.now += 0.01;
        meter->advance(MiB);
    }
    ASSERT_TRUE(meter->shown());
    const std::string visible = visibleLine(f.written);
    EXPECT_NE(visible.find("file.iso: 50% 100.0 MiB/s"), std::string::npos) << visible;
    meter->finish();
    EXPECT_TRUE(blank(visibleLine(f.written))) << "'" << visibleLine(f.written) << "'";
    const std::size_t before = f.written.size();
    meter->finish();
    EXPECT_EQ(f.written.size(), before) << "a second finish writes nothing";
}

// Six steps of 5 MiB and 0.5 s: 30 MiB in 3 s, or 10 MiB/s.
TEST(ProgressMeter, WithoutASizeShowsTheBytesDone) {
    Fixture f;
    auto meter = f.start(std::nullopt, "-");
    for (int i = 0; i < 6; ++i) {
        f.now += 0.5;
        meter->advance(5 * MiB);
    }
    EXPECT_NE(visibleLine(f.written).find("-: 30.0 MiB 10.0 MiB/s"), std::string::npos) << visibleLine(f.written);
}

TEST(ProgressMeter, RedrawsAtMostFourTimesASecond) {
    Fixture f;
    auto meter = f.start(1000 * MiB);
    std::size_t draws = 0, seen = 0;
    for (int i = 0; i < 3000; ++i) {  // 3 s, a call every millisecond
        f.now += 0.001;
        meter->advance(128 * 1024);
        if (f.written.size() != seen) {
            ++draws;
            seen = f.written.size();
        }
    }
    // Nothing is drawn in the first second; four draws a second in the other two make about 8. The
    // bounds leave one either way for rounding in the summed clock steps.
    EXPECT_GE(draws, 7u);
    EXPECT_LE(draws, 9u);
}

TEST(ProgressMeter, SmallBlocksAreCountedEvenWhenTheClockIsAskedRarely) {
    Fixture f;
    // The size is exactly the 64 blocks reported below, so 100% appears only if the blocks
    // reported while the clock stood still were counted too.
    auto meter = f.start(64 * 2048);
    f.now += 2;
    for (int i = 0; i < 32; ++i) meter->advance(2048);
    f.now += 1;
    for (int i = 0; i < 32; ++i) meter->advance(2048);
    EXPECT_NE(visibleLine(f.written).find(": 100%"), std::string::npos) << visibleLine(f.written);
}

// The reader's own count, with the size of what it opened: a meter started
// without a size shows the share done once the reader reports one, and the
// bytes done for a source it reports none for.
TEST(ProgressMeter, TheReadersCountAndSizeDecideWhatShows) {
    struct Case {
        std::optional<std::uint64_t> total;
        const char* shows;
    };
    for (const Case& c :
         {Case{40 * MiB, "file.iso: 20% 2.0 MiB/s"}, Case{std::nullopt, "file.iso: 8.0 MiB 2.0 MiB/s"}}) {
        Fixture f;
        auto meter = f.start(std::nullopt);
        for (std::uint64_t done = MiB; done <= 8 * MiB; done += MiB) {  // 8 MiB in 4 s
            f.now += 0.5;
            meter->reached(done, c.total);
        }
        EXPECT_NE(visibleLine(f.written).find(c.shows), std::string::npos) << visibleLine(f.written);
    }
}

TEST(ProgressMeter, ALongNameIsShortenedToFitTheTerminal) {
    for (int width : {20, 40, 80}) {
        Fixture f;
        const std::string name = std::string(200, 'd') + "/tail-of-the-name.bin";
        auto meter = f.start(10 * MiB, name, width);
        f.now += 2;
        meter->advance(5 * MiB);
        const std::string visible = visibleLine(f.written);
        // Strictly less than the width, so the last column stays free.
        EXPECT_LT(visible.size(), static_cast<std::size_t>(width)) << visible;
        EXPECT_NE(visible.find("50%"), std::string::npos) << visible;
        if (width >= 80) {
            // rfind with position 0 matches only at the start of the line.
            EXPECT_EQ(visible.rfind("...d", 0), 0u) << visible;
            EXPECT_NE(visible.find("d/tail-of-the-name.bin: 50%"), std::string::npos) << visible;
        }
    }
}

TEST(ProgressMeter, ControlBytesInANameNeverReachTheTerminal) {
    Fixture f;
    auto meter = f.start(10 * MiB, "evil\x1b[2J\nname");
    f.now += 2;
    meter->advance(MiB);
    EXPECT_EQ(f.written.find('\x1b'), std::string::npos);
    EXPECT_EQ(f.written.find('\n'), std::string::npos);
}

TEST(ProgressMeter, HumanBytes) {
    EXPECT_EQ(humanBytes(0), "0 B");
    EXPECT_EQ(humanBytes(1023), "1023 B");
    EXPECT_EQ(humanBytes(1536), "1.5 KiB");
    EXPECT_EQ(humanBytes(3.0 * 1024 * 1024 * 1024), "3.0 GiB");
}

}  // namespace
