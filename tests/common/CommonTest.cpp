/*
 * Tests the ASCII-only case helpers and, except on Windows, the file descriptor helpers. The case
 * tests pass bytes outside ASCII to show that those come back unchanged. The descriptor tests work
 * on real system objects: duplicates of stderr, a temporary file and a FIFO. In the FIFO test a
 * second thread first signals the opening thread and then supplies the writer it waits for, and it
 * is joined before the old signal action is restored.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/AsciiCase.h"
#include "common/FileDescriptor.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#endif

namespace {

TEST(AsciiCase, ChangesOnlyAsciiLetters)
{
    // "Äb-9Z" in UTF-8 and a Latin-1 byte: only the ASCII letters change.
    const std::string mixed =
        "\xC3\x84"
        "b-9Z\xE4";
    EXPECT_EQ(ascii::upper(mixed),
              "\xC3\x84"
              "B-9Z\xE4");
    EXPECT_EQ(ascii::lower(mixed),
              "\xC3\x84"
              "b-9z\xE4");
    // '@' and '[' stand directly before 'A' and after 'Z', '`' and '{' directly around 'a' to 'z',
    // so a range that is off by one shows here.
    EXPECT_EQ(ascii::upper("0123456789abcdefxyz@[`{"), "0123456789ABCDEFXYZ@[`{");
    EXPECT_EQ(ascii::lower("@AZ[`az{"), "@az[`az{");
}

TEST(AsciiCase, EqualIgnoringCase)
{
    EXPECT_TRUE(ascii::equalIgnoringCase("SHA256SUMS", "sha256sums"));
    EXPECT_TRUE(ascii::equalIgnoringCase("", ""));
    EXPECT_FALSE(ascii::equalIgnoringCase("SHA256", "SHA25"));
    EXPECT_FALSE(ascii::equalIgnoringCase("a-b", "a_b"));
    // Latin-1 "Ä" and "ä" are different bytes, not a case pair here.
    EXPECT_FALSE(ascii::equalIgnoringCase("\xC4", "\xE4"));
}

#ifndef _WIN32

bool isOpen(int fd)
{
    // F_GETFD only reads the descriptor's flags, and it fails on a number that is not open.
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FdCloser, ClosesWhatItOwnsAndLeavesWhatItBorrows)
{
    // Duplicates, so that closing one leaves the real stderr open.
    const int owned = ::dup(STDERR_FILENO);
    const int borrowed = ::dup(STDERR_FILENO);
    ASSERT_GE(owned, 0);
    ASSERT_GE(borrowed, 0);
    {
        // Both destructors run at the end of this block, before the checks below.
        FdCloser a;
        a.fd = owned;
        FdCloser b;
        b.fd = borrowed;
        b.borrowed = true;
    }
    EXPECT_FALSE(isOpen(owned));
    EXPECT_TRUE(isOpen(borrowed));
    ::close(borrowed);
}

TEST(OpenToRead, OpensForReadingOnly)
{
    char path[] = "/tmp/velko-common-XXXXXX";
    const int made = ::mkstemp(path);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, "abc", 3), 3);
    ::close(made);
    FdCloser file;
    file.fd = openToRead(path);
    ASSERT_GE(file.fd, 0);
    const int flags = ::fcntl(file.fd, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(::fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    // Four zeroed bytes: the read asks for one more than the file holds, and the last zero ends
    // the string.
    char got[4] = {};
    EXPECT_EQ(::read(file.fd, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "abc");
    EXPECT_LT(openToRead(std::string(path) + "-none"), 0);
    EXPECT_EQ(errno, ENOENT);
    ::unlink(path);
}

std::atomic<int> signalsSeen{0};
extern "C" void countSignal(int)
{
    // A signal handler may do very little; adding to a lock-free atomic is allowed.
    signalsSeen.fetch_add(1);
}

// Opening a FIFO waits for a writer; a signal that comes meanwhile, caught
// without SA_RESTART, interrupts the open, which is tried again.
TEST(OpenToRead, WaitsOnThroughASignal)
{
    char folder[] = "/tmp/velko-common-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct sigaction caught {
    }, before{};
    caught.sa_handler = countSignal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = 0;  // no SA_RESTART: the open fails with EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &caught, &before), 0);

    signalsSeen = 0;
    // The signal must reach the thread that blocks in the open, not just the process.
    const pthread_t opener = ::pthread_self();
    std::thread writer([&] {
        // Time for the main thread to block in the open; the second pause lets it get back there
        // after the signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::pthread_kill(opener, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Without waiting: with no reader left, this fails instead of hanging.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (w >= 0) {
            EXPECT_EQ(::write(w, "x", 1), 1);
            ::close(w);
        }
    });
    FdCloser reader;
    reader.fd = openToRead(fifo);
    // Kept at once, since the calls below may change errno.
    const int openError = errno;
    // The old action may end the process on SIGUSR1, so it comes back only after the sender is
    // done.
    writer.join();
    ::sigaction(SIGUSR1, &before, nullptr);

    EXPECT_EQ(signalsSeen.load(), 1);
    ASSERT_GE(reader.fd, 0) << "errno " << openError;
    char got = 0;
    EXPECT_EQ(::read(reader.fd, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

#endif

}  // namespace
