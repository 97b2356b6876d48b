#include "engine/System.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

// The default pool is sized by the processors the tool may run on: a run
// narrowed to one processor (taskset, a container's CPU set) sees one, not
// all the machine's.
TEST(SystemTest, UsableProcessorsAreThoseOfTheAffinity) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(os::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));

    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = os::usableProcessors();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1u);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_LT(narrowed, std::thread::hardware_concurrency());
    }
}
