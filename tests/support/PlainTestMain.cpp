#include "tests/support/ThreadsJoined.h"

#include <gtest/gtest.h>

// The tests without a window; once they have run, no thread may be left.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    return threadsjoined::statusWithThreadsJoined(status);
}
