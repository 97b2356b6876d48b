#include "engine/OrderedPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Later pieces finish first: each sleeps less than the one before it.
TEST(OrderedPool, HandsResultsOnInTheOrderAddedWhateverOrderTheyFinishIn) {
    for (const unsigned readers : {0u, 1u, 2u, 8u}) {
        std::vector<int> handed;
        std::vector<int> results(40, -1);
        {
            OrderedPool pool(readers, 12);
            for (int i = 0; i < 40; ++i) {
                pool.add(
                    [&results, i] {
                        std::this_thread::sleep_for(std::chrono::microseconds(40 * (40 - i) % 700));
                        results[static_cast<std::size_t>(i)] = i * i;
                    },
                    [&, i] {
                        // The piece's own result is there when it is handed on.
                        EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
                        handed.push_back(i);
                    });
                // A message between the pieces keeps its place.
                if (i % 10 == 9) pool.add({}, [&handed] { handed.push_back(-1); });
            }
            pool.finish();
        }
        std::vector<int> expected;
        for (int i = 0; i < 40; ++i) {
            expected.push_back(i);
            if (i % 10 == 9) expected.push_back(-1);
        }
        EXPECT_EQ(handed, expected) << readers << " readers";
    }
}

// The first piece cannot finish until the adder has had to wait: the window
// is the most that is ever held, and adding more waits instead of queueing.
TEST(OrderedPool, HoldsNoMoreThanItsWindowWhileTheFirstPieceIsSlow) {
    constexpr std::size_t kWindow = 6;
    std::atomic<bool> release{false};
    std::atomic<int> waits{0};
    std::size_t handed = 0;
    OrderedPool pool(
        3, kWindow,
        [&] {
            ++waits;
            release = true;
        },
        std::chrono::milliseconds(5));
    pool.add(
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { ++handed; });
    for (int i = 0; i < 10000; ++i) pool.add([] {}, [&] { ++handed; });
    pool.finish();
    EXPECT_EQ(handed, 10001u);
    EXPECT_GE(waits.load(), 1) << "the adder waited for the slow piece";
    EXPECT_EQ(pool.mostHeld(), kWindow);
}

// Pieces that carry only a message need no reader; with nothing but
// messages the pool starts no thread and still keeps the order.
TEST(OrderedPool, MessagesAloneAreHandedOnInOrder) {
    std::string said;
    OrderedPool pool(4, 3);
    for (char c = 'a'; c <= 'z'; ++c) pool.add({}, [&said, c] { said += c; });
    pool.finish();
    EXPECT_EQ(said, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_LE(pool.mostHeld(), 3u);
}

}  // namespace
