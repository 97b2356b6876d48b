/*
 * Drives the main window through Browse, Compare, Clear and the upper-case switch with real files,
 * then checks the texts, colours and enabled states left behind. The fixture writes its files and
 * starts the window without a path; each command helper queues an answer for the fake file chooser
 * and then clicks, so the answer has to be in place before the command asks. The parameterised
 * fixtures reuse this to run one sequence with several outcomes. Error reports collect in the fake
 * message list, except in the last test, which swaps the fake for a real Qt message box.
 */
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/TextBox.h"
#include "platform/services/OleColor.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

class Commands : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        a = patternBytes(7000, 1);
        b = patternBytes(3000, 2);
        pathA = files.write("a.bin", a);
        // Same bytes as a.bin under another name, so a match can only come from the content and
        // not from the path.
        pathA2 = files.write("a-copy.bin", a);
        pathB = files.write("b.bin", b);
        startWith(QString());
    }
    // An empty answer plays the part of a cancelled dialog. Tests read the boxes straight after
    // this returns, so the command has to be finished by then.
    void browse(const QString& answer)
    {
        fakes.chooser->answers << answer;
        click(form->cmdBrowse);
    }
    // Needs an earlier browse in the same test, because that is what enables the button; a browse
    // that failed to read its file is enough.
    void compare(const QString& answer)
    {
        fakes.chooser->answers << answer;
        click(form->cmdCompare);
    }
    QByteArray a, b;
    QString pathA, pathA2, pathB;
};

TEST_F(Commands, BrowseSetsTitleFilterAndShowsLowerCaseChecksum)
{
    // The reference text is upper case while the window shows lower case, so the green expected
    // below also shows that the comparison ignores case.
    form->txtClipboard->setText(referenceCrcText(a));
    browse(pathA);

    // Stops the test here if the chooser was not asked, since the next lines index into its lists.
    ASSERT_EQ(fakes.chooser->titles.size(), 1);
    EXPECT_EQ(fakes.chooser->titles[0], QStringLiteral("Open File"));
    EXPECT_EQ(fakes.chooser->filters[0], QStringLiteral("All Files [*.*] (*)"));
    EXPECT_EQ(form->txtMD5File->Text(), pathA);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(a).toLower());
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(clipboardColor(), OleColor::Green);
}

TEST_F(Commands, BrowseWithSwitchOnShowsUpperCase)
{
    // Set before the file is read, so this covers writing a new result in upper case, not
    // converting one already shown.
    form->chkUppercase->setValue(1);
    browse(pathA);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(a));
}

TEST_F(Commands, BrowseCancelEmptiesChecksumKeepsPathAndCompareState)
{
    // Fills the box first; otherwise the empty text below would prove nothing about the cancel.
    browse(pathA);
    browse(QString());
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_EQ(form->txtMD5File->Text(), pathA);
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
}

TEST_F(Commands, BrowseOfUnreadableFileReportsOnceAndStillEnablesCompare)
{
    // With no checksum to compare against, a filled clipboard box still counts as a mismatch and
    // turns red. The second checksum box behaves differently: a failed read leaves it neutral.
    form->txtClipboard->setText(QStringLiteral("12345678"));
    browse(files.path("missing.bin"));
    ASSERT_EQ(fakes.messages->shown.size(), 1);
    EXPECT_EQ(fakes.messages->shown[0].text, QStringLiteral("2 - No such file or directory"));
    EXPECT_EQ(fakes.messages->shown[0].owner, form.data());
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_EQ(clipboardColor(), OleColor::Red);
}

TEST_F(Commands, BrowseOfAFolderIsReportedNotChecksummed)
{
    // An empty name yields the folder itself. On POSIX systems a folder can be opened for reading
    // and fails only at the read, so this error can arise later than that of a missing file.
    browse(files.path(""));
    ASSERT_EQ(fakes.messages->shown.size(), 1);
    EXPECT_EQ(fakes.messages->shown[0].text, QStringLiteral("21 - Is a directory"));
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
}

struct CompareCase {
    const char* name;
    bool sameContent;
    std::uint32_t color;
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompareFiles : public Commands, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareFiles, ColoursTheSecondChecksum)
{
    browse(pathA);
    compare(GetParam().sameContent ? pathA2 : pathB);
    // Browse has already recorded its own title, so the last entry is the one from Compare.
    EXPECT_EQ(fakes.chooser->titles.last(), QStringLiteral("Open File to verify"));
    EXPECT_EQ(form->txtComparePath->Text(), GetParam().sameContent ? pathA2 : pathB);
    EXPECT_EQ(form->txtCompareFile->Text(), referenceCrcText(GetParam().sameContent ? a : b).toLower());
    EXPECT_EQ(compareColor(), GetParam().color);
    EXPECT_FALSE(form->AniGif2->isVisible());
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Outcome, CompareFiles,
                         ::testing::Values(CompareCase{"SameContent", true, OleColor::Green},
                                           CompareCase{"OtherContent", false, OleColor::Red}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second file that cannot be read matches nothing, whatever the first row
// holds and whatever colour the box had.
struct FailedCompareCase {
    const char* name;
    bool firstReadable;  // Browse a readable file first, else a missing one
    bool greenBefore;    // a matching Compare ran before the failing one
};

inline void PrintTo(const FailedCompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedCompare : public Commands, public ::testing::WithParamInterface<FailedCompareCase> {};

TEST_P(FailedCompare, LeavesTheBoxNeutral)
{
    browse(GetParam().firstReadable ? pathA : files.path("missing-first.bin"));
    if (GetParam().greenBefore) {
        compare(pathA2);
        // Without a first checksum pathA2 has nothing to match, so the box is red here despite the
        // flag's name. The failing Compare is thus tried on a green box and on a red one.
        ASSERT_EQ(compareColor(), GetParam().firstReadable ? OleColor::Green : OleColor::Red);
    }
    // Drops the report of a missing first file, so that the count of one below holds for every
    // row.
    fakes.messages->shown.clear();

    compare(files.path("missing-second.bin"));

    ASSERT_EQ(fakes.messages->shown.size(), 1);
    EXPECT_EQ(fakes.messages->shown[0].text, QStringLiteral("2 - No such file or directory"));
    EXPECT_EQ(form->txtComparePath->Text(), files.path("missing-second.bin"));
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    // When both reads failed both texts are empty, and a plain equality test would call that a
    // match and show green.
    EXPECT_EQ(compareColor(), OleColor::ButtonFace);
    EXPECT_FALSE(form->AniGif2->isVisible());
}

INSTANTIATE_TEST_SUITE_P(FirstRow, FailedCompare,
                         ::testing::Values(FailedCompareCase{"FirstFailedToo", false, false},
                                           FailedCompareCase{"FirstReadable", true, false},
                                           FailedCompareCase{"AfterAMatch", true, true},
                                           FailedCompareCase{"FirstFailedAfterAMismatch", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, CompareCancelLeavesBothBoxesEmptyAndKeepsColour)
{
    browse(pathA);
    compare(pathB);
    ASSERT_EQ(compareColor(), OleColor::Red);
    // A cancel empties both texts but leaves the red, whereas a failed read resets the colour to
    // neutral.
    compare(QString());
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    EXPECT_EQ(compareColor(), OleColor::Red);
}

TEST_F(Commands, SecondBrowseKeepsCompareBoxAndColour)
{
    browse(pathA);
    compare(pathA2);
    // The new first checksum differs from the second one, so comparing again would give red. Green
    // shows that Browse leaves the earlier result alone.
    browse(pathB);
    EXPECT_EQ(form->txtCompareFile->Text(), referenceCrcText(a).toLower());
    EXPECT_EQ(compareColor(), OleColor::Green);
}

TEST_F(Commands, ClearReturnsToStartUpState)
{
    form->txtClipboard->setText(QStringLiteral("x"));
    browse(pathA);
    compare(pathB);
    click(form->cmdClear);
    for (TextBox* box :
         {form->txtMD5File, form->txtVerify, form->txtComparePath, form->txtCompareFile, form->txtClipboard})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();
    for (TextBox* box : {form->txtVerify, form->txtCompareFile, form->txtClipboard})
        EXPECT_EQ(box->BackColor(), OleColor::ButtonFace) << box->objectName().toStdString();
    EXPECT_FALSE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->txtComparePath->isEnabled());
}

TEST_F(Commands, CaseSwitchFlipsEveryChecksumBoxWithoutColourChange)
{
    // The checksum of these three bytes contains the letter C. One made of digits alone would look
    // the same in both cases and prove nothing.
    files.write("abc.txt", "abc");
    browse(files.path("abc.txt"));
    compare(files.path("abc.txt"));
    form->txtClipboard->setText(QStringLiteral("352441c2"));
    ASSERT_EQ(clipboardColor(), OleColor::Green);

    form->chkUppercase->setValue(1);
    for (TextBox* box : {form->txtVerify, form->txtCompareFile, form->txtClipboard})
        EXPECT_EQ(box->Text(), QStringLiteral("352441C2")) << box->objectName().toStdString();
    // Paths must not follow the switch: on a case-sensitive file system a changed path could name
    // another file.
    EXPECT_EQ(form->txtMD5File->Text(), files.path("abc.txt"));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(compareColor(), OleColor::Green);

    form->chkUppercase->setValue(0);
    for (TextBox* box : {form->txtVerify, form->txtCompareFile, form->txtClipboard})
        EXPECT_EQ(box->Text(), QStringLiteral("352441c2")) << box->objectName().toStdString();
    EXPECT_EQ(clipboardColor(), OleColor::Green);
}

TEST_F(Commands, ClickingButtonsWithTheMouseRunsTheCommands)
{
    fakes.chooser->answers << pathA;
    QTest::mouseClick(form->cmdBrowse, Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(a).toLower());
    QTest::mouseClick(form->cmdClear, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    // A disabled Compare raises no click: the chooser is not asked.
    const auto asked = fakes.chooser->titles.size();
    QTest::mouseClick(form->cmdCompare, Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_EQ(fakes.chooser->titles.size(), asked);
}

// The real failure message belongs to the window: modal to it and centred on
// it, wherever the window stands.
TEST_F(Commands, FailureMessageIsModalToTheWindowAndCentredOnIt)
{
    form->move(40, 30);
    setMessageBoxService(nullptr);  // the Qt message box, not the fake
    QPointer<QWidget> box;
    bool modalToWindow = false;
    QPoint boxCentre;
    QString boxText;
    // Looks for the box once it is up (the command yields before reading).
    QTimer watch;
    watch.setInterval(5);
    // The command does not return while the message box is open, so the box has to be inspected
    // and closed from a timer that is already running.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        box = QApplication::activeModalWidget();
        if (!box)
            return;
        watch.stop();
        // Copied out now because the box may be destroyed before browse returns.
        modalToWindow = box->parentWidget() == form.data() && box->windowModality() == Qt::WindowModal;
        boxCentre = box->geometry().center();
        if (auto* m = qobject_cast<QMessageBox*>(box.data()))
            boxText = m->text();
        // Queued, so the box closes only after this callback has ended.
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    watch.start();

    browse(files.path("missing.bin"));

    ASSERT_FALSE(boxText.isEmpty()) << "no message box was shown";
    EXPECT_EQ(boxText, QStringLiteral("2 - No such file or directory"));
    EXPECT_TRUE(modalToWindow);
    // Centres are whole pixels, so odd and even sizes round differently: from x 40, a width of 101
    // has its centre at 90 and a width of 100 at 89.
    EXPECT_NEAR(boxCentre.x(), form->geometry().center().x(), 2);
    EXPECT_NEAR(boxCentre.y(), form->geometry().center().y(), 2);
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
}
