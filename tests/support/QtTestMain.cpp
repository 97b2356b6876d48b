#include "tests/support/ThreadsJoined.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need an application object; they run on the offscreen
// platform. Once it has gone, no thread may be left.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return threadsjoined::statusWithThreadsJoined(status);
}
