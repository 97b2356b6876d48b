/*
 * Tests the CRC-32 engine against published check values, its own reference routine and the
 * constants its kernels use. CRC32 takes a running value, the bytes and the index of the last byte
 * as a double, and returns a signed number that the tests cast to unsigned to compare. The fixture
 * counts calls of the yield hook, which is shared by the whole process, so it is set before each
 * test and removed afterwards. Further tests cover chained calls, empty buffers, indexes out of
 * range and fractional ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "common/HostError.h"
#include "engine/CrcConstants.h"
#include "engine/clsCRC32.h"

namespace {

// Only a view: the string must outlive the span and stay unchanged meanwhile.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct YieldCounter {
    int calls = 0;
    // Static, because the hook is a plain function pointer; the counter arrives through the
    // context argument.
    static void hook(void* self) { ++static_cast<YieldCounter*>(self)->calls; }
};

// Installs a counting yield hook for the test's lifetime.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { setYieldHook(&YieldCounter::hook, &yields); }
    // The hook points into this fixture, so it has to go before the fixture is destroyed.
    void TearDown() override { setYieldHook(nullptr, nullptr); }

    clsCRC32 engine;
    YieldCounter yields;
};

struct CheckCase {
    std::string text;
    std::uint32_t crc;
};

// Published check values of CRC-32/ISO-HDLC.
const CheckCase kCheckValues[] = {
    {"a", 0xE8B7BE43u},
    {"abc", 0x352441C2u},
    {"123456789", 0xCBF43926u},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
};

TEST_F(EngineTest, KnownCheckValues) {
    for (const auto& c : kCheckValues) {
        const auto bytes = bytesOf(c.text);
        // The index is inclusive: "abc" has 3 bytes and passes 2.
        const auto got = static_cast<std::uint32_t>(engine.CRC32(0, bytes, static_cast<double>(bytes.size() - 1)));
        EXPECT_EQ(got, c.crc) << c.text;
        EXPECT_EQ(engine.ReferenceUpdate(0, bytes), c.crc) << c.text;
    }
    // One yield for each CRC32 call, four in all; ReferenceUpdate adds none.
    EXPECT_EQ(yields.calls, static_cast<int>(std::size(kCheckValues)));
}

TEST_F(EngineTest, TableIsBuiltAtConstructionAndMatchesKnownEntries) {
    EXPECT_TRUE(engine.TableReady());
    // Entry 128 is the reflected polynomial itself: its one set bit reaches the low end after
    // seven shifts, and the eighth step brings the polynomial in.
    const std::pair<int, std::uint32_t> entries[] = {{0, 0u}, {1, 0x77073096u}, {128, 0xEDB88320u}, {255, 0x2D02EF8Du}};
    for (const auto& [index, value] : entries) EXPECT_EQ(engine.CRCTable()[index], value) << "entry " << index;
    // The kernels' compile-time table must be the same table.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(crcconst::kTables[0][i], engine.CRCTable()[i]) << "entry " << i;
}

TEST_F(EngineTest, ChainingEqualsOnePassAtEverySplit) {
    const std::string text = "123456789";
    // Splits run from 1 to 8, so neither part is empty. An empty part would give 0 and lose the
    // running value, as the next test shows.
    for (std::size_t split = 1; split < text.size(); ++split) {
        const auto a = bytesOf(text).first(split), b = bytesOf(text).subspan(split);
        const std::int32_t first = engine.CRC32(0, a, static_cast<double>(a.size() - 1));
        const std::int32_t both = engine.CRC32(first, b, static_cast<double>(b.size() - 1));
        EXPECT_EQ(static_cast<std::uint32_t>(both), 0xCBF43926u) << "split at " << split;
    }
}

TEST_F(EngineTest, EmptyBufferGivesZeroWhateverCameInAndDoesNotYield) {
    const std::int32_t incoming[] = {0, 1, static_cast<std::int32_t>(0xCBF43926u), -1,
                                     std::numeric_limits<std::int32_t>::min()};
    // For an empty buffer the index does not matter: even 5 gives 0 and no error.
    const double lastIndexes[] = {-1.0, 0.0, 5.0};
    for (std::int32_t running : incoming)
        for (double last : lastIndexes) EXPECT_EQ(engine.CRC32(running, {}, last), 0) << running << " / " << last;
    EXPECT_EQ(yields.calls, 0);
}

TEST_F(EngineTest, IndexPastTheEndThrowsSubscriptOutOfRangeBeforeReadingOrYielding) {
    const std::string text = "123456789";  // last valid index 8
    // 8.5 is refused although its whole part is a valid index, so the value is checked before the
    // fraction is dropped. NaN compares false with everything, so a plain "greater than 8" would
    // let it through.
    const double bad[] = {
        9.0, 8.5, 100.0, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double last : bad) {
        try {
            engine.CRC32(0x1234, bytesOf(text), last);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "no error for lastIndex " << last;
        } catch (const HostError& e) {
            EXPECT_EQ(e.Number, HostErrors::SubscriptOutOfRange) << last;
            EXPECT_EQ(e.Description, "Subscript out of range") << last;
        }
    }
    EXPECT_EQ(yields.calls, 0);
}

TEST_F(EngineTest, LastIndexSelectsHowManyBytesAreTaken) {
    const std::string text = "123456789";
    struct Case {
        double lastIndex;
        std::size_t bytesTaken;
    };
    // The count is floor(lastIndex) + 1, but not below 0: 2.7 takes 3 bytes, and -0.5 takes none,
    // where cutting towards zero would take one.
    const Case cases[] = {{8.0, 9}, {2.0, 3}, {2.7, 3}, {0.0, 1}, {-0.5, 0}, {-1.0, 0}, {-1e9, 0}};
    // Not 0, so that a call which ignores the incoming value gives a different result.
    const std::uint32_t running = 0xCBF43926u;
    for (const auto& c : cases) {
        const auto expected = engine.ReferenceUpdate(running, bytesOf(text).first(c.bytesTaken));
        const auto got =
            static_cast<std::uint32_t>(engine.CRC32(static_cast<std::int32_t>(running), bytesOf(text), c.lastIndex));
        EXPECT_EQ(got, expected) << "lastIndex " << c.lastIndex;
    }
    // Every non-empty call yields exactly once, even one that takes no byte.
    EXPECT_EQ(yields.calls, static_cast<int>(std::size(cases)));
}

TEST_F(EngineTest, YieldHookGetsItsContextAndCanBeRemoved) {
    const std::string text = "abc";
    YieldCounter other;
    // Replaces the fixture's hook, which is why yields stays at 0 to the end.
    setYieldHook(&YieldCounter::hook, &other);
    engine.CRC32(0, bytesOf(text), 2);
    engine.CRC32(0, bytesOf(text), 2);
    EXPECT_EQ(other.calls, 2);
    // Also needed because other is a local and is gone before TearDown runs.
    setYieldHook(nullptr, nullptr);
    // The result is the same with no hook installed.
    EXPECT_EQ(static_cast<std::uint32_t>(engine.CRC32(0, bytesOf(text), 2)), 0x352441C2u);
    EXPECT_EQ(other.calls, 2);
    EXPECT_EQ(yields.calls, 0);
}

TEST(EngineConstants, BarrettConstantsAreTheDerivedOnes) {
    // floor(x^64 / G) is the 33-bit 0x104D101DF; reflected it is 0x1F7011641.
    EXPECT_EQ(crcconst::barrettQuotient(), 0x104D101DFull);
    // Reflecting moves bit i to bit 32 - i: the five low bits of 0x104D101DF, all ones, become the
    // leading 0x1F.
    EXPECT_EQ(crcconst::kBarrettMu, 0x1F7011641ull);
    // x^32 mod G is G without its top term.
    EXPECT_EQ(crcconst::xPowMod(32), crcconst::kReflectedPoly);
}

}  // namespace
