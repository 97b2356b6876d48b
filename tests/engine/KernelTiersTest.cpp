/*
 * Tests that interchangeable CRC kernels give equal results, then that the run-time choice picks
 * and uses the right one. The parameterised suite fetches its kernel directly by tier, so slower
 * tiers are exercised even where the dispatcher would pass over them. The dispatch tests go
 * through the shared choice instead, and one swaps in a fake kernel that it has to take out again,
 * since the replacement would outlive the test.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/CrcKernels.h"
#include "engine/clsCRC32.h"
#include "engine/testing/EngineTesting.h"
#include "tests/support/TempFile.h"

// Readable test names and messages for the tier parameter.
void PrintTo(CrcTier tier, std::ostream* os) { *os << tierName(tier); }

// One suite, run against every tier: each must agree with the reference byte
// loop on every length, alignment and starting value.
namespace {

class TierTest : public ::testing::TestWithParam<CrcTier> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body, so the null
        // kernel is never called.
        if (!tierAvailable(GetParam()))
            GTEST_SKIP() << tierName(GetParam()) << " needs instructions this processor does not have";
        kernel = tierKernel(GetParam());
    }

    std::uint32_t reference(std::uint32_t crc, const std::uint8_t* p, std::size_t n) const {
        return engine.ReferenceUpdate(crc, {p, n});
    }

    clsCRC32 engine;
    CrcKernel kernel = nullptr;
    // gtest builds a new fixture for each test and tier, so the fixed seed restarts every time and
    // a failure repeats with the same draws.
    std::mt19937_64 rng{12345};
};

TEST_P(TierTest, CheckValue) {
    const std::string text = "123456789";
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    // A literal result, independent of the reference loop: an error shared by kernel and reference
    // would still show here.
    EXPECT_EQ(kernel(0, p, text.size()), 0xCBF43926u);
    EXPECT_EQ(kernel(0xCBF43926u, p, 0), 0xCBF43926u);  // no bytes, no change
}

TEST_P(TierTest, EveryLengthUpTo4096WithRandomStartingValues) {
    // The 64 spare bytes cover the shifted start below: length 4095 starts at 63 and ends at 4158,
    // within 4160.
    const auto data = patternBytes(4096 + 64, 7);
    for (std::size_t n = 0; n <= 4096; ++n) {
        const auto start = static_cast<std::uint32_t>(rng());
        const std::uint8_t* p = data.data() + (n % 64);
        ASSERT_EQ(kernel(start, p, n), reference(start, p, n)) << "length " << n << " start " << start;
    }
}

TEST_P(TierTest, EveryMisalignment) {
    // 64-byte aligned storage, then every start offset within a cache line.
    std::vector<std::uint8_t> storage(8192 + 128);
    // Rounding up skips at most 63 bytes, so the 8192 content bytes end by 8255 of the 8320
    // allocated.
    auto* base =
        reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 63) & ~std::uintptr_t{63});
    const auto content = patternBytes(8192, 11);
    std::copy(content.begin(), content.end(), base);
    // Mostly values at or beside powers of two, where block loops hand over to tail code. The
    // longest, 8100, still fits at offset 63: 8163 of 8192.
    const std::size_t lengths[] = {1,   15,  16,  17,  63,  64,   65,   127,  128,
                                   129, 255, 256, 257, 511, 2048, 2049, 4095, 8100};
    for (std::size_t offset = 0; offset < 64; ++offset)
        for (std::size_t n : lengths) {
            const auto start = static_cast<std::uint32_t>(rng());
            ASSERT_EQ(kernel(start, base + offset, n), reference(start, base + offset, n))
                << "offset " << offset << " length " << n;
        }
}

TEST_P(TierTest, RandomLengthsUpToOneMebibyte) {
    const auto data = patternBytes((1u << 20) + 64, 3);
    std::uniform_int_distribution<std::size_t> length(4097, 1u << 20), offset(0, 63);
    for (int i = 0; i < 6; ++i) {
        // The first round pins the maximum length, which a random draw would hardly ever hit.
        const std::size_t n = i == 0 ? (1u << 20) : length(rng);
        const std::size_t at = offset(rng);
        const auto start = static_cast<std::uint32_t>(rng());
        ASSERT_EQ(kernel(start, data.data() + at, n), reference(start, data.data() + at, n))
            << "length " << n << " offset " << at;
    }
}

TEST_P(TierTest, ChunkedFeedingEqualsOneCall) {
    const auto data = patternBytes(200000, 5);
    const std::uint32_t whole = kernel(0, data.data(), data.size());
    EXPECT_EQ(whole, reference(0, data.data(), data.size()));
    std::uniform_int_distribution<std::size_t> chunk(0, 5000);
    for (int round = 0; round < 3; ++round) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < data.size();) {
            // A chunk may be empty, which must leave the CRC unchanged; min trims the last one to
            // the bytes left.
            const std::size_t n = std::min(chunk(rng), data.size() - at);
            // The returned CRC goes straight back in as the next starting value, with no inversion
            // by the caller.
            crc = kernel(crc, data.data() + at, n);
            at += n;
        }
        EXPECT_EQ(crc, whole) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTiers, TierTest, ::testing::ValuesIn(kAllTiers),
                         [](const ::testing::TestParamInfo<CrcTier>& info) {
                             // gtest allows only letters, digits and underscores here, and no
                             // duplicates, so tier names must keep to that.
                             return std::string(tierName(info.param));
                         });

// CI names the tier the processor offers, as the operating system's kernel
// reports it, so that a build whose run-time choice fails (under Wine, say)
// cannot pass by quietly running a slower kernel.
TEST(TierDispatch, ActiveTierIsTheOneTheProcessorOffers) {
    const char* expected = std::getenv("VELKO_EXPECT_TIER");
    // Unset and empty both skip, so runs outside CI need no setting.
    if (!expected || !*expected) GTEST_SKIP() << "VELKO_EXPECT_TIER names no tier";
    EXPECT_STREQ(tierName(activeTier()), expected);
}

TEST(TierDispatch, ActiveTierIsTheFastestAvailableAndFeedsTheEngine) {
    const auto tiers = availableTiers();
    ASSERT_FALSE(tiers.empty());
    // The list runs from slowest to fastest: the byte loop is first and the active tier last.
    EXPECT_EQ(tiers.front(), CrcTier::Bytewise);
    EXPECT_EQ(activeTier(), tiers.back());
    for (CrcTier t : tiers) EXPECT_TRUE(tierAvailable(t));

    const auto data = patternBytes(5000, 9);
    clsCRC32 engine;
    EXPECT_EQ(crcUpdate(0, data.data(), data.size()), engine.ReferenceUpdate(0, data));
    // A replaced kernel is really what the engine calls; nullptr restores it.
    struct Marker {
        static std::uint32_t kernel(std::uint32_t, const std::uint8_t*, std::size_t) { return 0x600DF00Du; }
    };
    setCrcKernel(&Marker::kernel);
    // EXPECT rather than ASSERT, so a failure still reaches the restoring call below.
    EXPECT_EQ(static_cast<std::uint32_t>(engine.CRC32(0, data, 10)), 0x600DF00Du);
    setCrcKernel(nullptr);
    // The last argument is an inclusive end index, not a length: 4999 covers all 5000 bytes.
    EXPECT_EQ(static_cast<std::uint32_t>(engine.CRC32(0, data, 4999)), engine.ReferenceUpdate(0, data));
}

}  // namespace
