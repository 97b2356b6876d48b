// The overtaking rules of the checksum rows, with no window: a newer command
// of the same row, or Clear, overtakes a running checksum, which then writes
// nothing; the window going away ends it cleanly; a result is written only
// while it still belongs to the path on screen.
#include "app/ChecksumRows.h"
#include "tests/app/YieldScript.h"
#include "tests/support/TempFiles.h"

#include "common/YieldHook.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Row = ChecksumRows::Row;
using Outcome = ChecksumRows::Checksum::Outcome;

// Stands for the window: records what the rows ask of it.
class FakeView final : public ChecksumRows::View {
public:
    bool gone() const override { return isGone; }
    void showBusy(bool shown) override { busyChanges.push_back(shown); }
    void showFailure(const QString& text) override
    {
        failures << text;
        // Modal: other commands may run before it returns.
        if (whileFailureShows) {
            auto action = std::move(whileFailureShows);
            action();
        }
    }

    bool isGone = false;
    std::vector<bool> busyChanges;
    QStringList failures;
    std::function<void()> whileFailureShows;
};

struct Written {
    Row row;
    QString text;
    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os)
{
    *os << (w.row == Row::First ? "first: " : "second: ") << '"' << w.text.toStdString() << '"';
}

class ChecksumRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        big = patternBytes(64 * 1024, 7);  // 32 blocks
        small = patternBytes(3000, 8);     // 2 blocks
        pathBig = files.write("big.bin", big);
        pathSmall = files.write("small.bin", small);
        setYieldHook(&scriptedYield, &script);
    }
    void TearDown() override { setYieldHook(nullptr, nullptr); }

    static int index(Row row) { return row == Row::First ? 0 : 1; }

    // A command of the window in miniature: the path goes on screen, the
    // file named there is checksummed, and the result is written, each a
    // step of the command's job.
    void command(Row row, const QString& path)
    {
        ChecksumRows::Job job = rows.start(row);
        ChecksumRows::Checksum crc;
        // clang-format off
        job([&] { job.busy(); })
           ([&] { pathOnScreen[index(row)] = path; })
           ([&] { crc = job.checksum(QFile::encodeName(pathOnScreen[index(row)])); })
           ([&] { written.push_back({row, crc.text}); })
           ([&] { job.idle(); });
        // clang-format on
    }
    // Runs a command while the given block of the running checksum yields.
    void commandDuringBlock(int block, Row row, const QString& path)
    {
        script.actions[block] = [this, row, path] { command(row, path); };
    }

    TempFiles files;
    QByteArray big, small;
    QString pathBig, pathSmall;
    YieldScript script;
    FakeView view;
    ChecksumRows rows{view};
    QString pathOnScreen[2];
    std::vector<Written> written;
};

class SameRow : public ChecksumRowsTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SameRow, ANewerCommandOvertakesTheRunningChecksumWhichWritesNothing)
{
    const Row row = GetParam();
    commandDuringBlock(2, row, pathSmall);

    command(row, pathBig);

    // Only the newer checksum was written, beside its own path.
    EXPECT_EQ(written, (std::vector<Written>{{row, referenceCrcText(small)}}));
    EXPECT_EQ(pathOnScreen[index(row)], pathSmall);
    // The big file stopped at its first block after the newer one's two.
    EXPECT_EQ(script.block, 4);
    EXPECT_TRUE(view.failures.isEmpty());
    // Shown once, hidden once the last command ended.
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(rows.running(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SameRow, ::testing::Values(Row::First, Row::Second),
                         [](const auto& info) { return info.param == Row::First ? "First" : "Second"; });

TEST_F(ChecksumRowsTest, ACommandOfTheOtherRowOvertakesNothing)
{
    commandDuringBlock(2, Row::Second, pathSmall);
    int runningAfterNested = -1;
    script.actions[6] = [&] { runningAfterNested = rows.running(); };

    command(Row::First, pathBig);

    EXPECT_EQ(written,
              (std::vector<Written>{{Row::Second, referenceCrcText(small)}, {Row::First, referenceCrcText(big)}}));
    // The busy state outlived the nested command, until the outer ended.
    EXPECT_EQ(runningAfterNested, 1);
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(ChecksumRowsTest, ClearOvertakesBothRows)
{
    // A Compare runs inside a Browse; Clear comes during the Compare.
    commandDuringBlock(2, Row::Second, pathBig);
    script.actions[4] = [this] { rows.overtakeAll(); };

    command(Row::First, pathBig);

    EXPECT_TRUE(written.empty());
    EXPECT_LT(script.block, 10);
    EXPECT_TRUE(view.failures.isEmpty());
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(rows.running(), 0);

    // A command after Clear works as ever.
    command(Row::First, pathSmall);
    EXPECT_EQ(written, (std::vector<Written>{{Row::First, referenceCrcText(small)}}));
}

TEST_F(ChecksumRowsTest, TheWindowGoingAwayEndsTheChecksumCleanly)
{
    script.actions[2] = [this] {
        // Exit: the window unloads mid-read.
        view.isGone = true;
    };

    command(Row::First, pathBig);

    EXPECT_TRUE(written.empty());
    EXPECT_EQ(script.block, 2);
    EXPECT_TRUE(view.failures.isEmpty());
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(rows.running(), 0);
}

TEST_F(ChecksumRowsTest, AFailureIsShownAndItsEmptyResultWritten)
{
    const QString missing = files.path("missing.bin");

    command(Row::First, missing);

    EXPECT_EQ(view.failures, QStringList{QStringLiteral("2 - No such file or directory")});
    EXPECT_EQ(written, (std::vector<Written>{{Row::First, QString()}}));
}

// The failure belongs to a path that a newer command replaced while the
// message showed: only the newer result is written.
TEST_F(ChecksumRowsTest, AFailureOvertakenWhileItShowsWritesNothing)
{
    view.whileFailureShows = [this] { command(Row::First, pathSmall); };

    command(Row::First, files.path("missing.bin"));

    EXPECT_EQ(view.failures.size(), 1);
    EXPECT_EQ(written, (std::vector<Written>{{Row::First, referenceCrcText(small)}}));
    EXPECT_EQ(pathOnScreen[0], pathSmall);
}

// A job overtaken before its checksum starts reads nothing at all.
TEST_F(ChecksumRowsTest, AnOvertakenJobReadsNothing)
{
    ChecksumRows::Job older = rows.start(Row::First);
    ChecksumRows::Job newer = rows.start(Row::First);
    EXPECT_FALSE(older.current());
    EXPECT_TRUE(newer.current());
    const ChecksumRows::Checksum crc = older.checksum(QFile::encodeName(pathBig));
    EXPECT_EQ(crc.outcome, Outcome::Abandoned);
    EXPECT_EQ(script.block, 0);
    bool ran = false;
    older([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(newer.checksum(QFile::encodeName(pathSmall)).text, referenceCrcText(small));
}

}  // namespace
