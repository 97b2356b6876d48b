#include "tests/app/YieldScript.h"
#include "tests/support/AppFixture.h"

#include "app/ChecksumProgress.h"
#include "controls/button/VistaButton.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/TextBox.h"
#include "platform/services/DoEvents.h"
#include "platform/services/MsgBox.h"

#include <QAccessible>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace {

using namespace std::chrono_literals;

// A clock that moves only when a test moves it.
std::chrono::steady_clock::time_point g_now{};

// Records the window's title at the moment a message is shown.
class TitleAtMessage final : public MessageBoxService {
public:
    int show(QWidget* owner, const QString& text, int, const QString&) override
    {
        texts << text;
        titles << (owner ? owner->window()->windowTitle() : QString());
        return 1;
    }
    QStringList texts, titles;
};

}  // namespace

class Progress : public AppFixture {
protected:
    static constexpr qsizetype kBlocks = 512;

    void SetUp() override
    {
        AppFixture::SetUp();
        g_now = std::chrono::steady_clock::time_point{} + 1000h;
        AppTestAccess::setProgressClock([] { return g_now; });
        bytes = patternBytes(kBlocks * 2048, 21);
        path = files.write("one-megabyte.bin", bytes);
        startWith(QString());
        designedTitle = form->windowTitle();
        designedTip = form->AniGif2->toolTip();
        QObject::connect(form, &QWidget::windowTitleChanged, [this](const QString& t) { titles << t; });
        // Reads what the person sees before every block.
        script.everyBlock = [this] {
            if (form)
                seen.push_back({script.block, form->windowTitle(), form->AniGif2->toolTip(), busyValue()});
        };
        setYieldHook(&scriptedYield, &script);
    }
    void TearDown() override
    {
        removeYieldHook();
        AppTestAccess::setProgressClock({});
        AppFixture::TearDown();
    }

    void browse(const QString& file)
    {
        fakes.chooser->answers << file;
        click(form->cmdBrowse);
    }
    void passTime(std::chrono::milliseconds ms) { g_now += ms; }

    // The percentage a title shows, or -1 for a title without one.
    int percentIn(const QString& title) const
    {
        const auto m = QRegularExpression("^(\\d+)% - (.*)$").match(title);
        if (!m.hasMatch() || m.captured(2) != designedTitle)
            return -1;
        return m.captured(1).toInt();
    }

    // What a screen reader reads as the busy animation's value.
    QString busyValue() const
    {
        QAccessibleInterface* busy = QAccessible::queryAccessibleInterface(form->AniGif2);
        return busy ? busy->text(QAccessible::Value) : QStringLiteral("(none)");
    }

    struct Seen {
        int block;
        QString title;
        QString tip;
        QString value;
    };

    QByteArray bytes;
    QString path;
    QString designedTitle, designedTip;
    QStringList titles;
    std::vector<Seen> seen;
    YieldScript script;
};

TEST_F(Progress, AQuickChecksumLeavesTheTitleAlone)
{
    // Time passes, but less than a second.
    script.actions[100] = [this] { passTime(900ms); };
    browse(path);
    ASSERT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower());
    EXPECT_TRUE(titles.isEmpty()) << titles.join(" | ").toStdString();
    EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
}

TEST_F(Progress, ALongChecksumShowsItsPercentageThenTheDesignedTitle)
{
    script.actions[50] = [this] { passTime(1100ms); };
    browse(path);
    ASSERT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower());

    // Before the second has passed nothing shows.
    int shownFrom = -1;
    int last = -1;
    for (const Seen& s : seen) {
        const int percent = percentIn(s.title);
        if (s.block <= 50) {
            EXPECT_EQ(s.title, designedTitle) << "block " << s.block;
            continue;
        }
        if (percent < 0)
            continue;
        if (shownFrom < 0)
            shownFrom = s.block;
        // Blocks before this yield are done; the figure lags at most a few
        // blocks behind and never runs ahead.
        const int done = s.block - 1;
        EXPECT_LE(percent, done * 100 / kBlocks) << "block " << s.block;
        EXPECT_GE(percent, (done - 64) * 100 / kBlocks) << "block " << s.block;
        EXPECT_GE(percent, last);
        last = percent;
        EXPECT_EQ(s.tip, QStringLiteral("%1% done").arg(percent));
        EXPECT_EQ(s.value, QStringLiteral("%1%").arg(percent));
    }
    ASSERT_GT(shownFrom, 50);
    EXPECT_LT(shownFrom, 50 + 70);
    EXPECT_GE(last, 90);
    // Back to the designed texts once it ended.
    EXPECT_EQ(form->windowTitle(), designedTitle);
    EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
    EXPECT_EQ(busyValue(), QString());
    EXPECT_FALSE(form->AniGif2->isVisible());
    // A screen reader knows what the animation is.
    QAccessibleInterface* busy = QAccessible::queryAccessibleInterface(form->AniGif2);
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->role(), QAccessible::ProgressBar);
    EXPECT_EQ(busy->text(QAccessible::Name), QStringLiteral("Computing checksum"));
    ASSERT_NE(busy->valueInterface(), nullptr);
    EXPECT_EQ(busy->valueInterface()->maximumValue().toInt(), 100);
}

TEST_F(Progress, TheTitleIsRestoredWhenClearStopsTheChecksum)
{
    script.actions[10] = [this] { passTime(2s); };
    script.actions[200] = [this] {
        ASSERT_GE(percentIn(form->windowTitle()), 0);
        QTimer::singleShot(0, form->cmdClear, [this] { click(form->cmdClear); });
    };
    browse(path);
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_LT(script.block, 220);
    EXPECT_EQ(form->windowTitle(), designedTitle);
    EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.last(), designedTitle);
}

TEST_F(Progress, TheTitleIsRestoredWhenExitStopsTheChecksum)
{
    script.actions[10] = [this] { passTime(2s); };
    script.actions[200] = [this] {
        ASSERT_GE(percentIn(form->windowTitle()), 0);
        QTimer::singleShot(0, form->cmdExit, [this] { click(form->cmdExit); });
    };
    browse(path);
    EXPECT_LT(script.block, 220);
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.last(), designedTitle);
    if (form) {
        EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
    }
}

TEST_F(Progress, TheTitleIsRestoredBeforeAFailureIsShown)
{
    // A file that shrinks while it is read fails part way.
    const QByteArray large = patternBytes(4096 * 2048, 22);
    const QString shrinking = files.write("shrinking.bin", large);
    auto recorder = std::make_shared<TitleAtMessage>();
    setMessageBoxService(recorder);
    script.actions[10] = [this] { passTime(2s); };
    script.actions[300] = [&] {
        ASSERT_GE(percentIn(form->windowTitle()), 0);
        ASSERT_TRUE(QFile::resize(shrinking, 600 * 2048));
    };
    browse(shrinking);
    setMessageBoxService(fakes.messages);

    ASSERT_EQ(recorder->texts.size(), 1);
    EXPECT_EQ(recorder->titles.at(0), designedTitle);
    EXPECT_EQ(form->windowTitle(), designedTitle);
    EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
}

// A Compare started while a Browse runs shows its own percentage; once it
// ends the Browse's shows again, and both end with the designed title.
TEST_F(Progress, TheInnermostChecksumShows)
{
    browse(files.write("first.bin", patternBytes(100, 3)));
    seen.clear();
    titles.clear();
    script.block = 0;
    const QByteArray quarter = patternBytes(128 * 2048, 23);
    const QString pathQuarter = files.write("quarter.bin", quarter);
    fakes.chooser->answers << path << pathQuarter;
    script.actions[5] = [this] { passTime(2s); };
    script.actions[100] = [this] { QTimer::singleShot(0, form->cmdCompare, [this] { click(form->cmdCompare); }); };
    // The Compare, too, must run for a second before it shows anything.
    script.actions[110] = [this] { passTime(2s); };
    click(form->cmdBrowse);

    ASSERT_EQ(form->txtCompareFile->Text(), referenceCrcText(quarter).toLower());
    ASSERT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower());
    // The nested Compare's figures go up to three quarters and more while the
    // Browse is about a fifth done; afterwards the Browse's figures continue.
    bool compareNearEnd = false;
    bool browseAfterCompare = false;
    for (const Seen& s : seen) {
        const int percent = percentIn(s.title);
        if (percent >= 70 && s.block <= 100 + 128)
            compareNearEnd = true;
        if (compareNearEnd && s.block > 100 + 128 + 70 && percent >= 20 && percent < 90)
            browseAfterCompare = true;
    }
    EXPECT_TRUE(compareNearEnd);
    EXPECT_TRUE(browseAfterCompare);
    EXPECT_EQ(form->windowTitle(), designedTitle);
    EXPECT_EQ(form->AniGif2->toolTip(), designedTip);
}

// The rule itself, on a plain window: files with a size show a percentage
// after a second; a pipe (no size) never does.
struct SizeCase {
    const char* name;
    bool pipe;
    std::chrono::milliseconds elapsed;
    bool shows;
};

inline void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressRule : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override
    {
        g_now = std::chrono::steady_clock::time_point{} + 1000h;
        AppTestAccess::setProgressClock([] { return g_now; });
        window.setWindowTitle(QStringLiteral("Designed"));
        busy.setToolTip(QStringLiteral("Busy"));
    }
    void TearDown() override { AppTestAccess::setProgressClock({}); }

    QWidget window;
    AniGif busy{&window};
};

TEST_P(ProgressRule, ShowsAPercentageOnlyForAFileWithASizeAfterASecond)
{
    const SizeCase& c = GetParam();
    // 400 blocks of which 300 are read; the reader reports a size only for a
    // file.
    const std::uint64_t size = 400 * 2048;
    ChecksumProgress progress(&window, &busy);
    {
        ChecksumProgress::Run run(progress);
        g_now += c.elapsed;
        ReadProgress read;
        if (!c.pipe)
            read.total = size;
        for (int i = 0; i < 300; ++i) {
            read.done += 2048;
            run.blockDone(read);
        }
        // The figure is taken at the last clock check, a whole number of
        // checks into the file.
        const int percent =
            int(300 / ChecksumProgress::kBlocksPerCheck * ChecksumProgress::kBlocksPerCheck * 100 / 400);
        if (!c.shows) {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Designed"));
            EXPECT_EQ(busy.toolTip(), QStringLiteral("Busy"));
            EXPECT_EQ(busy.Progress(), -1);
        } else {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("%1% - Designed").arg(percent));
            EXPECT_EQ(busy.toolTip(), QStringLiteral("%1% done").arg(percent));
            EXPECT_EQ(busy.Progress(), percent);
        }
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Designed"));
    EXPECT_EQ(busy.toolTip(), QStringLiteral("Busy"));
    EXPECT_EQ(busy.Progress(), -1);
}

INSTANTIATE_TEST_SUITE_P(Progress, ProgressRule,
                         ::testing::Values(SizeCase{"FileAfterTwoSeconds", false, 2000ms, true},
                                           SizeCase{"FileAfterASecond", false, 1000ms, true},
                                           SizeCase{"FileJustUnderASecond", false, 999ms, false},
                                           SizeCase{"PipeAfterTwoSeconds", true, 2000ms, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });
