/*
 * These tests run the main window's checksums while a scripted yield hook acts in the middle of
 * them, and check what reaches the boxes afterwards. The fixture counts the yields of a read in
 * script.block and runs the action stored under that number, mostly a button click, so a second
 * operation nests inside the first one's call. The outer click returns only when both have ended,
 * so the checks after it see the final state. The change histories also keep values that were
 * later overwritten. A test that reads a file beforehand has to reset script.block, or its action
 * numbers no longer fit.
 */
#include "tests/app/YieldScript.h"
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/TextBox.h"
#include "platform/services/DoEvents.h"
#include "platform/services/OleColor.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

class Reentrancy : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The block counts follow from 2048 bytes a block: 65536 / 2048 = 32, while 3000 and 5000
        // bytes round up to 2 and 3. The tests pick their action numbers by these counts.
        big = patternBytes(64 * 1024, 7);  // 32 blocks
        small = patternBytes(3000, 8);     // 2 blocks
        other = patternBytes(5000, 9);     // 3 blocks
        pathBig = files.write("big.bin", big);
        pathSmall = files.write("small.bin", small);
        pathOther = files.write("other.bin", other);
        startWith(QString());
        // Installed after the start with no file, so the script counts from the first operation of
        // the test itself.
        setYieldHook(&scriptedYield, &script);
        QObject::connect(form->txtVerify, &TextBox::Change, [this] { verifyHistory << form->txtVerify->Text(); });
        QObject::connect(form->txtCompareFile, &TextBox::Change,
                         [this] { compareHistory << form->txtCompareFile->Text(); });
    }
    void TearDown() override
    {
        // The hook holds a pointer to script, a member of this fixture, so it is taken out before
        // the base is torn down.
        removeYieldHook();
        AppFixture::TearDown();
    }
    // As the person would: click a button while the given block yields.
    void clickDuringYield(int block, VistaButton* button)
    {
        // The click is posted to the event loop, so it arrives as an event let in by the yield and
        // not as a direct call from the hook. With the button as the timer's context, the click is
        // dropped if the button is destroyed first.
        script.actions[block] = [button] { QTimer::singleShot(0, button, [button] { click(button); }); };
    }
    QStringList checksumsIn(const QStringList& history) const
    {
        // Keeps the texts of exactly eight lower-case hex digits. Blank texts and upper-case
        // checksums fall out, which is why the expected values are lowered.
        return history.filter(QRegularExpression("^[0-9a-f]{8}$"));
    }

    QByteArray big, small, other;
    QString pathBig, pathSmall, pathOther;
    YieldScript script;
    QStringList verifyHistory, compareHistory;
};

TEST_F(Reentrancy, BrowseOvertakenByANewerBrowseWritesNothing)
{
    const QString smallCrc = referenceCrcText(small).toLower();
    // With the small file's checksum in the clipboard box, green at the end can only come from the
    // newer file.
    form->txtClipboard->setText(smallCrc);
    // Answers are used in order: the outer Browse takes the big file, the nested one the small
    // file.
    fakes.chooser->answers << pathBig << pathSmall;
    clickDuringYield(2, form->cmdBrowse);

    click(form->cmdBrowse);

    // Only the newer checksum was ever written, beside its own path.
    EXPECT_EQ(checksumsIn(verifyHistory), QStringList{smallCrc});
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), smallCrc);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    // The overtaken checksum must be counted out as well, not only the one that finished.
    EXPECT_EQ(form->runningChecksums(), 0);
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

TEST_F(Reentrancy, CompareOvertakenByANewerCompareWritesNothing)
{
    fakes.chooser->answers << pathSmall;
    click(form->cmdBrowse);
    const QString smallCrc = referenceCrcText(small).toLower();
    ASSERT_EQ(form->txtVerify->Text(), smallCrc);
    // The first Browse already used up blocks. Counting anew makes block 2 fall within the
    // Compare's big file.
    script.block = 0;
    compareHistory.clear();
    fakes.chooser->answers << pathBig << pathSmall;
    clickDuringYield(2, form->cmdCompare);

    click(form->cmdCompare);

    EXPECT_EQ(checksumsIn(compareHistory), QStringList{smallCrc});
    EXPECT_EQ(form->txtComparePath->Text(), pathSmall);
    EXPECT_EQ(form->txtCompareFile->Text(), smallCrc);
    EXPECT_EQ(compareColor(), OleColor::Green);
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(form->runningChecksums(), 0);
}

// A nested Compare is no newer Browse: both finish, each in its own row, and
// the animation stays up until the outer Browse has ended.
TEST_F(Reentrancy, NestedCompareDoesNotOvertakeTheBrowse)
{
    fakes.chooser->answers << pathBig << pathOther;
    // No first file has been read yet and Compare is disabled at start-up, so it is enabled by
    // hand for the nested click.
    form->cmdCompare->setEnabledFlag(true);
    clickDuringYield(2, form->cmdCompare);
    // The Compare's three blocks are 3 to 5; by block 8 it has ended.
    bool visibleAfterNestedEnded = false;
    // Stays -1 if the action at block 8 never runs, so the check for 1 would fail.
    int runningThen = -1;
    QString compareThen;
    script.actions[8] = [&] {
        visibleAfterNestedEnded = form->AniGif2->isVisible();
        runningThen = form->runningChecksums();
        compareThen = form->txtCompareFile->Text();
    };

    click(form->cmdBrowse);

    EXPECT_EQ(compareThen, referenceCrcText(other).toLower());
    EXPECT_EQ(runningThen, 1);
    EXPECT_TRUE(visibleAfterNestedEnded);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(big).toLower());
    EXPECT_EQ(form->txtMD5File->Text(), pathBig);
    EXPECT_EQ(compareColor(), OleColor::Red);
    EXPECT_FALSE(form->AniGif2->isVisible());
}

// A Browse cancelled in the middle of another changes no path: the running
// checksum still belongs to the path on screen and is written.
TEST_F(Reentrancy, CancelledNestedBrowseLeavesTheRunningOneAndTheAnimation)
{
    // The empty answer is the cancelled chooser of the nested Browse.
    fakes.chooser->answers << pathBig << QString();
    clickDuringYield(2, form->cmdBrowse);
    bool visibleAfterCancel = false;
    // Block 4 comes after the cancel at block 2, with most of the big file's 32 blocks still to
    // read.
    script.actions[4] = [&] { visibleAfterCancel = form->AniGif2->isVisible(); };

    click(form->cmdBrowse);

    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_EQ(form->txtMD5File->Text(), pathBig);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(big).toLower());
    EXPECT_FALSE(form->AniGif2->isVisible());
}

struct ClearCase {
    const char* name;
    bool duringCompare;  // else during a Browse
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
inline void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClearDuringChecksum : public Reentrancy, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearDuringChecksum, AbandonsItAndLeavesTheStartUpState)
{
    // Compare needs a first file, and reading it moves the block count, which is then reset so
    // that Clear comes at block 3 of the big file in both cases.
    if (GetParam().duringCompare) {
        fakes.chooser->answers << pathSmall;
        click(form->cmdBrowse);
        script.block = 0;
    }
    // Gives Clear a text to empty in the clipboard box too.
    form->txtClipboard->setText(QStringLiteral("12345678"));
    fakes.chooser->answers << pathBig;
    clickDuringYield(3, form->cmdClear);

    click(GetParam().duringCompare ? form->cmdCompare : form->cmdBrowse);

    for (TextBox* box :
         {form->txtMD5File, form->txtVerify, form->txtComparePath, form->txtCompareFile, form->txtClipboard})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();
    for (TextBox* box : {form->txtVerify, form->txtCompareFile, form->txtClipboard})
        EXPECT_EQ(box->BackColor(), buttonFace()) << box->objectName().toStdString();
    EXPECT_FALSE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(form->runningChecksums(), 0);
    // The big file was abandoned well before its 32 blocks.
    EXPECT_LT(script.block, 10);
}

INSTANTIATE_TEST_SUITE_P(Row, ClearDuringChecksum,
                         ::testing::Values(ClearCase{"Browse", false}, ClearCase{"Compare", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reentrancy, CaseSwitchDuringAChecksumAppliesToTheResult)
{
    fakes.chooser->answers << pathBig;
    // Set straight from the hook at block 2, before a result exists. The finished checksum must
    // then be upper case, as referenceCrcText gives it.
    script.actions[2] = [this] { form->chkUppercase->setValue(1); };
    click(form->cmdBrowse);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(big));
}

TEST_F(Reentrancy, ExitDuringAChecksumEndsCleanly)
{
    fakes.chooser->answers << pathBig;
    clickDuringYield(2, form->cmdExit);
    // A weak pointer watches the engine without keeping it alive, so expired() shows that nothing
    // else still holds it after Exit.
    std::weak_ptr<clsCRC32> engine = form->engine();

    click(form->cmdBrowse);

    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    EXPECT_TRUE(engine.expired());
    EXPECT_TRUE(frmMain::instance().isNull());
    // Exit is handled inside the yield of the Browse handler, which still uses the window when it
    // resumes. The window is therefore only unloaded here, and goes when flushDeletes runs the
    // deferred deletion.
    ASSERT_FALSE(form.isNull()) << "destroyed while its handler was still running";
    EXPECT_TRUE(form->isUnloaded());
    // The abandoned checksum wrote nothing.
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST_F(Reentrancy, ExitDuringStartUpChecksum)
{
    // SetUp has already started its window without a file. A start-up checksum needs a window not
    // yet started, which must also be made the current instance.
    delete form.data();
    form = new MainWindowUnderTest;
    frmMain::instance() = form;
    script.block = 0;
    script.actions[1] = [this] { click(form->cmdExit); };
    startWith(pathBig, QStringLiteral("00000000"));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    EXPECT_TRUE(form->isUnloaded());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

// Start-up's checksum belongs to the first row: a Browse made while it runs
// overtakes it.
TEST_F(Reentrancy, BrowseDuringStartUpChecksumOvertakesIt)
{
    delete form.data();
    form = new MainWindowUnderTest;
    frmMain::instance() = form;
    // The connection made in SetUp went with the old window, so the history has to be attached to
    // the new one.
    QObject::connect(form->txtVerify, &TextBox::Change, [this] { verifyHistory << form->txtVerify->Text(); });
    script.block = 0;
    fakes.chooser->answers << pathSmall;
    script.actions[2] = [this] { click(form->cmdBrowse); };

    startWith(pathBig);

    // The big file's checksum must not appear even for a moment, so the history is checked as well
    // as the final text.
    EXPECT_EQ(checksumsIn(verifyHistory), QStringList{referenceCrcText(small).toLower()});
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(small).toLower());
    EXPECT_FALSE(form->AniGif2->isVisible());
}
