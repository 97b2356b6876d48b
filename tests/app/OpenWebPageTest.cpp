// Handing web addresses to the system's opener: exactly as composed, one
// argument, one call per request, failures kept quiet.
#include "platform/services/Shell.h"
#include "tests/support/Fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Hands SystemShell a launcher function that only records, counts or refuses, so the tests see the
// program and arguments without starting anything. One test builds the shell without a launcher
// instead and lets a script on PATH write down the real call. The tests from ThrowingShell on
// replace the whole Shell behind OpenWebPage, to check what it passes on and that a throwing shell
// stays unnoticed.
struct Launch {
    QString program;
    QStringList arguments;
};

// Addresses that a careless opener would change: escapes cut short, spaces,
// characters outside ASCII, separators a shell would act on.
const char* const kAddresses[] = {
    "http://www.larkbyte.com/",
    "https://twitter.com/home?status=Velko%20CRC32%2",
    "https://example.org/a%2Fb?x=1&y=%E2%82%AC",
    " http://www.larkbyte.com/ ",
    "http://www.larkbyte.com/path with spaces/",
    "http://www.larkbyte.com/?q=$(echo hi);`ls`|cat>out",
    "http://www.larkbyte.com/caf\xc3\xa9?n=\xc3\xbc",
    "not a web address at all",
};

#ifndef Q_OS_WIN
class SystemShellArguments : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemShellArguments, AddressReachesXdgOpenAsOneUnchangedArgument)
{
    QList<Launch> launches;
    SystemShell shell([&](const QString& program, const QStringList& arguments) {
        launches.append({program, arguments});
        return true;
    });
    const QString address = QString::fromUtf8(GetParam());
    // An empty verb and "open" must lead to the same launch. The list is cleared before each
    // request, so a size of 1 means one launch per call, and one argument means the verb is not
    // passed along.
    for (const QString& verb : {QString(), QStringLiteral("open")}) {
        launches.clear();
        shell.open(nullptr, verb, address);
        ASSERT_EQ(launches.size(), 1);
        EXPECT_EQ(launches[0].program, QStringLiteral("xdg-open"));
        ASSERT_EQ(launches[0].arguments.size(), 1);
        // Compared as UTF-8 bytes, so the C3 A9 in "caf\xc3\xa9" must survive the trip through
        // QString and back.
        EXPECT_EQ(launches[0].arguments[0].toUtf8(), QByteArray(GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, SystemShellArguments, ::testing::ValuesIn(kAddresses));
#endif

TEST(SystemShell, EmptyAddressStartsNothing)
{
    int launches = 0;
    SystemShell shell([&](const QString&, const QStringList&) {
        ++launches;
        return true;
    });
    shell.open(nullptr, QString(), QString());
    shell.open(nullptr, QStringLiteral("open"), QString());
    EXPECT_EQ(launches, 0);
}

TEST(SystemShell, OpenerThatCannotStartIsIgnored)
{
    SystemShell shell([](const QString&, const QStringList&) { return false; });
    EXPECT_NO_THROW(shell.open(nullptr, QString(), QStringLiteral("http://www.larkbyte.com/")));
}

#ifndef Q_OS_WIN
// The real launch: a recording xdg-open first on PATH writes what it got.
TEST(SystemShell, RealOpenerReceivesTheBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("received"));
    QFile script(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the argument count, a bar and the first argument, so "abc" alone gives "1|abc".
    // Moving the finished file into place keeps the waiting loop from reading a half-written
    // record.
    script.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + record.toUtf8() + "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray oldPath = qgetenv("PATH");
    // Put first so that this script is found before an installed xdg-open; the old entries stay
    // behind it because the script needs mv.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + oldPath);
    const QByteArray address = "https://twitter.com/home?status=caf\xc3\xa9 100%2";
    SystemShell().open(nullptr, QString(), QString::fromUtf8(address));
    // Restored before the next assertion, which could leave the test early with PATH still
    // changed.
    qputenv("PATH", oldPath);

    QElapsedTimer waited;
    waited.start();
    // The script runs in a process of its own and may still be writing when open returns, so the
    // record is polled for up to 15 seconds.
    while (!QFile::exists(record) && waited.elapsed() < 15000)
        QThread::msleep(20);
    QFile received(record);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << "the opener never ran";
    EXPECT_EQ(received.readAll(), "1|" + address);
}
#endif

class ThrowingShell final : public Shell {
public:
    void open(QWidget*, const QString&, const QString&) override { throw std::runtime_error("no shell"); }
};

class OpenWebPageTest : public ::testing::Test {
protected:
    ScopedFakes fakes;
};

TEST_F(OpenWebPageTest, PartialEscapeReachesTheShellOncePerRequest)
{
    // The same address twice must give two calls: repeats are not merged.
    OpenWebPage(QStringLiteral("http://www.larkbyte.com/?s=%2"));
    OpenWebPage(QStringLiteral("http://www.larkbyte.com/?s=%2"));
    ASSERT_EQ(fakes.shell->calls.size(), 2);
    for (const auto& call : fakes.shell->calls) {
        EXPECT_EQ(call.address, QStringLiteral("http://www.larkbyte.com/?s=%2"));
        EXPECT_TRUE(call.verb.isEmpty());
        EXPECT_FALSE(call.hasOwner);
    }
}

TEST_F(OpenWebPageTest, FailingShellIsNotReported)
{
    // Takes the place of the recording fake, so the exception has to be stopped inside
    // OpenWebPage, and no message may be shown for it.
    setShell(std::make_shared<ThrowingShell>());
    EXPECT_NO_THROW(OpenWebPage(QStringLiteral("http://www.larkbyte.com/")));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

}  // namespace
