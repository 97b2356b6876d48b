/*
 * Checks what the main window does with files and text dragged onto it, by sending Qt drag events
 * straight to its controls. payload() builds the data and where() picks the target; dragOver()
 * sends enter and move, and dropOn() adds the drop and then delivers posted events, because the
 * work of a drop is queued rather than done inside the event. The tests then read the path and
 * checksum rows, the clipboard box, the match colours and the count of running checksums. Tests of
 * overlapping commands install a yield hook that fires a scripted action while a big file is read.
 */
#include "tests/app/YieldScript.h"
#include "tests/support/AppFixture.h"

#include "app/FileDrops.h"
#include "controls/button/VistaButton.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/TextBox.h"
#include "platform/services/DoEvents.h"
#include "platform/services/OleColor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

namespace {

// What is dragged: files from the folder of the test, or other data.
enum class Payload { OneFile, TwoFiles, ThreeFiles, Folder, FileAndFolder, RemoteUrl, Text };

// Where it is dropped, named by the control under the pointer.
enum class Spot {
    PathBox,         // first path box
    ChecksumBox,     // first checksum box
    FileLabel,       // the label beside the first path box
    Header,          // background at the very top
    GapBelowFirst,   // between the first checksum box and the second path box, near the first
    GapAboveSecond,  // the same gap, near the second path box
    ComparePathBox,  // second path box
    CompareBox,      // second checksum box
    ClipboardBox,
    ExitButton,
};

// One row of the acceptance table. The name also becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct AcceptCase {
    const char* name;
    Payload payload;
    Spot spot;
    bool afterBrowse;  // a first checksum is on screen (Compare is on)
    // The actions the drag source permits. A source that offers only a move is expected to be
    // refused, since the window takes files as copies.
    Qt::DropActions offered;
    bool accepted;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AcceptCase; without it a failing case is printed as raw bytes.
inline void PrintTo(const AcceptCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Qt::DropActions kCopyOrMove = Qt::CopyAction | Qt::MoveAction;

}  // namespace

class Drops : public AppFixture {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown(), so whatever this class adds lives
        // inside the base fixture's set-up.
        AppFixture::SetUp();
        // The three contents differ in length and seed, so a checksum shown in the window tells
        // which file was read.
        small = patternBytes(3000, 11);
        other = patternBytes(5000, 12);
        // 65536 bytes in 32 blocks makes 2048 bytes a block. The file has to be long enough for a
        // scripted action to strike while most of it is still unread.
        big = patternBytes(64 * 1024, 13);  // 32 blocks
        pathSmall = files.write("small.bin", small);
        pathOther = files.write("other.bin", other);
        pathBig = files.write("big.bin", big);
        // The folder must exist on disk: a path to nothing is taken as a file (see the test with
        // gone.bin), so a missing folder would not exercise the refusal of folders.
        folder = files.path("sub");
        QDir().mkpath(folder);
        startWith(QString());
        // Takes the larger of size and size hint for width and height separately, so the window
        // can grow but not shrink: 700x500 with a hint of 800x400 becomes 800x500.
        form->resize(form->sizeHint().expandedTo(form->size()));
    }
    void TearDown() override
    {
        // The hook points at a YieldScript on the stack of the test body, which is already
        // destroyed here. It has to be removed before anything else can run a checksum and call
        // through that pointer.
        removeYieldHook();
        AppFixture::TearDown();
    }

    // The caller owns the result. Qt's drag events keep only a raw pointer to it, so it must live
    // until the events have been sent; a temporary in the call to dropOn() lives just long enough.
    std::unique_ptr<QMimeData> payload(Payload p) const
    {
        auto data = std::make_unique<QMimeData>();
        const auto local = [](const QString& path) { return QUrl::fromLocalFile(path); };
        switch (p) {
        case Payload::OneFile: data->setUrls({local(pathSmall)}); break;
        case Payload::TwoFiles: data->setUrls({local(pathSmall), local(pathOther)}); break;
        case Payload::ThreeFiles: data->setUrls({local(pathSmall), local(pathOther), local(pathBig)}); break;
        case Payload::Folder: data->setUrls({local(folder)}); break;
        case Payload::FileAndFolder: data->setUrls({local(pathSmall), local(folder)}); break;
        // Carries a URL like the file payloads do, but one that names no local file.
        case Payload::RemoteUrl: data->setUrls({QUrl("https://example.org/small.bin")}); break;
        // Text alone, with no URLs. It has the form of a checksum but is not that of the small
        // file, so comparing the two gives red.
        case Payload::Text: data->setText(QStringLiteral("CAFEBABE")); break;
        }
        return data;
    }

    // The control under the pointer and the point inside it.
    std::pair<QWidget*, QPoint> where(Spot spot) const
    {
        // The point is in the control's own coordinates, as an event sent to that control needs.
        const auto centre = [](QWidget* w) { return std::pair<QWidget*, QPoint>{w, w->rect().center()}; };
        // Maps a control's rectangle to window coordinates, whatever its parent is. The gap spots
        // need this because their events go to the window itself, not to a control.
        const auto inForm = [this](QWidget* w) { return QRect(w->mapTo(form.data(), QPoint()), w->size()); };
        switch (spot) {
        case Spot::PathBox: return centre(form->txtMD5File);
        case Spot::ChecksumBox: return centre(form->txtVerify);
        case Spot::FileLabel: return centre(form->Control("lblFile"));
        case Spot::Header: return {form.data(), QPoint(3, 3)};
        case Spot::GapBelowFirst:
            // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first
            // row outside. A box with top 224 and height 33 has bottom() 256, and the point lies
            // at 257.
            return {form.data(), QPoint(inForm(form->txtVerify).center().x(), inForm(form->txtVerify).bottom() + 1)};
        case Spot::GapAboveSecond:
            // top() is the first row inside, so one less is the last row of the gap. The two gap
            // spots are what shows that the nearer row gets the file.
            return {form.data(),
                    QPoint(inForm(form->txtComparePath).center().x(), inForm(form->txtComparePath).top() - 1)};
        case Spot::ComparePathBox: return centre(form->txtComparePath);
        case Spot::CompareBox: return centre(form->txtCompareFile);
        case Spot::ClipboardBox: return centre(form->txtClipboard);
        case Spot::ExitButton: return centre(form->cmdExit);
        }
        // Not reached for a named Spot, as each has its own return above; it gives the function a
        // value on every path.
        return {form.data(), QPoint()};
    }

    // Drags the data over the spot as a desktop would (enter, then move);
    // true when the window takes it as a copy. Unless a drop follows, the
    // pointer then leaves the window again.
    bool dragOver(Spot spot, const QMimeData& data, Qt::DropActions offered = kCopyOrMove, bool leave = true)
    {
        const auto [widget, pos] = where(spot);
        QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
        // Qt offers the enter event to the control and then up through its parents until one
        // accepts. The later move, leave and drop go to the widget that accepted.
        QCoreApplication::sendEvent(widget, &enter);
        // Being accepted is not enough: the action must be a copy as well, since a source told
        // "move" may delete its file afterwards.
        const bool enterTaken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        bool moveTaken = false;
        // A refused enter gets no move, as on a desktop. moveTaken then stays false and is not
        // compared.
        if (enter.isAccepted()) {
            QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &move);
            moveTaken = move.isAccepted() && move.dropAction() == Qt::CopyAction;
            // Enter and move must give the same answer for the same point and data, or the pointer
            // would promise something else than the first answer did.
            EXPECT_EQ(enterTaken, moveTaken);
        }
        if (leave) {
            QDragLeaveEvent left;
            QCoreApplication::sendEvent(widget, &left);
        }
        return enterTaken;
    }

    // Drops the data on the spot; true when the window took it. What the drop
    // does runs when the event loop next turns; run it here unless asked not.
    bool dropOn(Spot spot, const QMimeData& data, bool runNow = true, Qt::DropActions offered = kCopyOrMove)
    {
        // Called with leave off because a leave event would end the drag and the drop would have
        // no target. The answer is not used: the drop is sent even after a refusal and must itself
        // come back untaken.
        dragOver(spot, data, offered, false);
        const auto [widget, pos] = where(spot);
        QDropEvent drop(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
        const bool taken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
        // Delivers the queued work, so when dropOn() returns the checks can read finished results.
        // Tests that need the drop still pending pass false.
        if (runNow)
            QCoreApplication::sendPostedEvents();
        return taken;
    }

    void browse(const QString& path)
    {
        // The answer has to be queued before the click, because the click opens the chooser and
        // the fake replies at once.
        fakes.chooser->answers << path;
        click(form->cmdBrowse);
    }

    // Computed from the bytes in memory with a separate reference routine, not with the engine
    // under test. Lower case is what the window shows unless the upper case box is ticked.
    QString crcOf(const QByteArray& bytes) const { return referenceCrcText(bytes).toLower(); }

    QByteArray small, other, big;
    QString pathSmall, pathOther, pathBig, folder;
};

// Joins the Drops fixture with a table row, so each row runs in a freshly set up window.
class DropAcceptance : public Drops, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(DropAcceptance, TakesOnlyWhatItCanCopy)
{
    const AcceptCase& c = GetParam();
    // Uses the other file, so the first row holds a checksum before the small file is dragged.
    // This is what opens the second row to a single file.
    if (c.afterBrowse)
        browse(pathOther);
    const auto data = payload(c.payload);
    EXPECT_EQ(dragOver(c.spot, *data, c.offered), c.accepted);
}

// The rows follow a few rules. One file goes to the row nearest the pointer, and the second row
// refuses it until a first checksum exists. Two files fill both rows, so they are taken wherever
// the table drops them, even on Exit. Text belongs to the clipboard box only. Three files, a
// folder, a mix with a folder and a remote address are refused.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropAcceptance,
    ::testing::Values(
        AcceptCase{"OneFileOnPathBox", Payload::OneFile, Spot::PathBox, false, kCopyOrMove, true},
        AcceptCase{"OneFileOnChecksumBox", Payload::OneFile, Spot::ChecksumBox, false, kCopyOrMove, true},
        AcceptCase{"OneFileOnLabel", Payload::OneFile, Spot::FileLabel, false, kCopyOrMove, true},
        AcceptCase{"OneFileOnHeader", Payload::OneFile, Spot::Header, false, kCopyOrMove, true},
        AcceptCase{"OneFileJustBelowFirstRow", Payload::OneFile, Spot::GapBelowFirst, false, kCopyOrMove, true},
        AcceptCase{"OneFileOnSecondRowBeforeAFirstChecksum", Payload::OneFile, Spot::ComparePathBox, false, kCopyOrMove,
                   false},
        AcceptCase{"OneFileJustAboveSecondRowBeforeAFirstChecksum", Payload::OneFile, Spot::GapAboveSecond, false,
                   kCopyOrMove, false},
        AcceptCase{"OneFileOnSecondPathBox", Payload::OneFile, Spot::ComparePathBox, true, kCopyOrMove, true},
        AcceptCase{"OneFileOnSecondChecksumBox", Payload::OneFile, Spot::CompareBox, true, kCopyOrMove, true},
        AcceptCase{"OneFileJustAboveSecondRow", Payload::OneFile, Spot::GapAboveSecond, true, kCopyOrMove, true},
        AcceptCase{"OneFileOnClipboardBox", Payload::OneFile, Spot::ClipboardBox, true, kCopyOrMove, false},
        AcceptCase{"OneFileOnExit", Payload::OneFile, Spot::ExitButton, true, kCopyOrMove, false},
        AcceptCase{"OneFileMoveOnly", Payload::OneFile, Spot::PathBox, false, Qt::MoveAction, false},
        AcceptCase{"TwoFilesOnClipboardBox", Payload::TwoFiles, Spot::ClipboardBox, false, kCopyOrMove, true},
        AcceptCase{"TwoFilesOnExit", Payload::TwoFiles, Spot::ExitButton, false, kCopyOrMove, true},
        AcceptCase{"TwoFilesOnSecondRow", Payload::TwoFiles, Spot::CompareBox, false, kCopyOrMove, true},
        AcceptCase{"ThreeFiles", Payload::ThreeFiles, Spot::PathBox, false, kCopyOrMove, false},
        AcceptCase{"Folder", Payload::Folder, Spot::PathBox, false, kCopyOrMove, false},
        AcceptCase{"FileAndFolder", Payload::FileAndFolder, Spot::PathBox, false, kCopyOrMove, false},
        AcceptCase{"RemoteUrl", Payload::RemoteUrl, Spot::PathBox, false, kCopyOrMove, false},
        AcceptCase{"TextOnClipboardBox", Payload::Text, Spot::ClipboardBox, false, kCopyOrMove, true},
        AcceptCase{"TextOnPathBox", Payload::Text, Spot::PathBox, false, kCopyOrMove, false},
        AcceptCase{"TextOnSecondChecksumBox", Payload::Text, Spot::CompareBox, true, kCopyOrMove, false}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

// The expected checksum is placed in the clipboard box before the drop, so green proves that the
// new checksum was also compared with it, as happens after Browse. The hidden animation and the
// zero count show that the run ended completely.
TEST_F(Drops, OneFileOnTheFirstRowIsChecksummedAsBrowseWould)
{
    form->txtClipboard->setText(crcOf(small));
    ASSERT_TRUE(dropOn(Spot::PathBox, *payload(Payload::OneFile)));

    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(form->runningChecksums(), 0);
    // No chooser was shown and the second row is untouched.
    EXPECT_TRUE(fakes.chooser->titles.isEmpty());
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
}

// The first row holds the small file throughout. Dropping the other file gives red and then
// dropping the small one gives green, so the colour must be worked out again for each drop.
TEST_F(Drops, OneFileOnTheSecondRowIsComparedAsCompareWould)
{
    browse(pathSmall);
    QMimeData same;
    same.setUrls({QUrl::fromLocalFile(pathOther)});
    ASSERT_TRUE(dropOn(Spot::CompareBox, same));
    EXPECT_EQ(form->txtComparePath->Text(), pathOther);
    EXPECT_EQ(form->txtCompareFile->Text(), crcOf(other));
    EXPECT_EQ(compareColor(), OleColor::Red);

    ASSERT_TRUE(dropOn(Spot::ComparePathBox, *payload(Payload::OneFile)));
    EXPECT_EQ(form->txtComparePath->Text(), pathSmall);
    EXPECT_EQ(form->txtCompareFile->Text(), crcOf(small));
    EXPECT_EQ(compareColor(), OleColor::Green);
    // The first row is untouched.
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
    EXPECT_FALSE(form->AniGif2->isVisible());
}

// The order of the URLs decides the rows, first to first and second to second, while the spot
// plays no part: the drops land on the clipboard box and on the first path box.
TEST_F(Drops, TwoFilesGoToBrowseThenCompare)
{
    ASSERT_TRUE(dropOn(Spot::ClipboardBox, *payload(Payload::TwoFiles)));
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
    EXPECT_EQ(form->txtComparePath->Text(), pathOther);
    EXPECT_EQ(form->txtCompareFile->Text(), crcOf(other));
    EXPECT_EQ(compareColor(), OleColor::Red);

    // The same file twice matches.
    QMimeData twice;
    // The first row changes from the small file to the other one and the colour from red to green,
    // so this drop replaces the results of the one before.
    twice.setUrls({QUrl::fromLocalFile(pathOther), QUrl::fromLocalFile(pathOther)});
    ASSERT_TRUE(dropOn(Spot::PathBox, twice));
    EXPECT_EQ(form->txtVerify->Text(), crcOf(other));
    EXPECT_EQ(form->txtCompareFile->Text(), crcOf(other));
    EXPECT_EQ(compareColor(), OleColor::Green);
    EXPECT_EQ(form->runningChecksums(), 0);
}

// The missing file is only noticed when it is read, so the drop itself is accepted. One message
// appears, the first checksum stays empty, and comparing the second file with that empty text
// gives red.
TEST_F(Drops, AnUnreadableFirstOfTwoIsReportedAndTheSecondStillCompared)
{
    const QString missing = files.path("gone.bin");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(missing), QUrl::fromLocalFile(pathSmall)});
    ASSERT_TRUE(dropOn(Spot::PathBox, data));
    ASSERT_EQ(fakes.messages->shown.size(), 1);
    EXPECT_TRUE(fakes.messages->shown[0].text.startsWith("2 - ")) << fakes.messages->shown[0].text.toStdString();
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_EQ(form->txtCompareFile->Text(), crcOf(small));
    EXPECT_EQ(compareColor(), OleColor::Red);
}

TEST_F(Drops, TextOnTheClipboardBoxReplacesItAsPasteWould)
{
    browse(pathSmall);
    form->txtClipboard->setText(QStringLiteral("something typed"));
    QMimeData matching;
    // The box shows lower case while the dropped text is upper case, so green shows that the
    // comparison ignores case. The text typed before must be gone, not extended.
    matching.setText(crcOf(small).toUpper());
    ASSERT_TRUE(dropOn(Spot::ClipboardBox, matching));
    EXPECT_EQ(form->txtClipboard->Text(), crcOf(small).toUpper());
    EXPECT_EQ(clipboardColor(), OleColor::Green);

    ASSERT_TRUE(dropOn(Spot::ClipboardBox, *payload(Payload::Text)));
    EXPECT_EQ(form->txtClipboard->Text(), QStringLiteral("CAFEBABE"));
    EXPECT_EQ(clipboardColor(), OleColor::Red);
}

TEST_F(Drops, RefusedDropsChangeNothing)
{
    // With a first checksum on screen the second row is open to a file, so the refusals below come
    // from the payload and not from a closed row.
    browse(pathSmall);
    form->txtClipboard->setText(QStringLiteral("kept"));
    for (const Payload p : {Payload::Folder, Payload::RemoteUrl, Payload::ThreeFiles, Payload::FileAndFolder}) {
        for (const Spot s : {Spot::PathBox, Spot::CompareBox}) {
            EXPECT_FALSE(dropOn(s, *payload(p)));
        }
    }
    EXPECT_FALSE(dropOn(Spot::PathBox, *payload(Payload::Text)));
    // A single file is no use to the clipboard box, although two files on the same spot are taken.
    EXPECT_FALSE(dropOn(Spot::ClipboardBox, *payload(Payload::OneFile)));
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    EXPECT_EQ(form->txtClipboard->Text(), QStringLiteral("kept"));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

TEST_F(Drops, NamesAreKeptExactly)
{
    // The escapes are UTF-8 for an accented e and the euro sign. The "%20" is three literal
    // characters and "#" an ordinary one: a path that was decoded twice or cut at a URL fragment
    // would name another file and fail to open.
    const QString name = QString::fromUtf8("r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac %20#1.bin");
    const QString path = files.write(name, other);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(dropOn(Spot::ChecksumBox, data));
    EXPECT_EQ(form->txtMD5File->Text(), path);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(other));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

TEST_F(Drops, FollowsTheUpperCaseChoice)
{
    // Ticked before the drop, so the checksum has to follow the choice when it is first written.
    form->chkUppercase->setValue(1);
    ASSERT_TRUE(dropOn(Spot::PathBox, *payload(Payload::OneFile)));
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small).toUpper());
}

struct OvertakeCase {
    const char* name;
    bool secondRow;
};

inline void PrintTo(const OvertakeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the same overtaking test for both rows; the case says which one.
class DropDuringChecksum : public Drops, public ::testing::WithParamInterface<OvertakeCase> {};

// A drop while a checksum of the same row runs is a newer command of that
// row: the running one writes nothing, the dropped file's result shows.
TEST_P(DropDuringChecksum, OvertakesTheRunningOne)
{
    const bool second = GetParam().secondRow;
    // The second row takes a single file only after a first checksum, so one is made before the
    // hook is installed.
    if (second)
        browse(pathSmall);
    YieldScript script;
    QStringList written;
    TextBox* box = second ? form->txtCompareFile : form->txtVerify;
    QObject::connect(box, &TextBox::Change, [&] {
        // Records complete lower case checksums only. Clearing the box or any other text put there
        // raises Change too, and must not count as a result.
        if (QRegularExpression("^[0-9a-f]{8}$").match(box->Text()).hasMatch())
            written << box->Text();
    });
    const auto data = payload(Payload::OneFile);
    // The action runs inside the reading of the big file. The drop is only posted, not delivered
    // on the spot, so its work starts when the event loop turns, as with a real drop.
    script.actions[3] = [&] { EXPECT_TRUE(dropOn(second ? Spot::CompareBox : Spot::PathBox, *data, false)); };
    setYieldHook(&scriptedYield, &script);

    fakes.chooser->answers << pathBig;
    if (second)
        click(form->cmdCompare);
    else
        click(form->cmdBrowse);

    // Exactly one result was ever written, the small file's. Checking the final text alone would
    // miss a big file checksum that showed briefly and was then replaced.
    EXPECT_EQ(written, QStringList{crcOf(small)});
    EXPECT_EQ((second ? form->txtComparePath : form->txtMD5File)->Text(), pathSmall);
    EXPECT_EQ(box->Text(), crcOf(small));
    EXPECT_LT(script.block, 10);  // the big file was left early
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(form->runningChecksums(), 0);
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DropDuringChecksum,
                         ::testing::Values(OvertakeCase{"FirstRow", false}, OvertakeCase{"SecondRow", true}),
                         [](const ::testing::TestParamInfo<OvertakeCase>& info) {
                             return std::string(info.param.name);
                         });

// Clear while the first of two dropped files is read leaves both rows empty:
// the second file is not compared with nothing.
TEST_F(Drops, ClearDuringTwoFilesStopsBoth)
{
    YieldScript script;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathBig), QUrl::fromLocalFile(pathSmall)});
    // The big file comes first in the list, so this click falls within the reading of the first
    // file, before the second has started.
    script.actions[3] = [&] { click(form->cmdClear); };
    setYieldHook(&scriptedYield, &script);

    // Still true: the window accepts the drop before the queued work begins, so a later Clear does
    // not change the answer.
    ASSERT_TRUE(dropOn(Spot::PathBox, data));

    for (TextBox* box : {form->txtMD5File, form->txtVerify, form->txtComparePath, form->txtCompareFile})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();
    EXPECT_FALSE(form->cmdCompare->Enabled());
    EXPECT_EQ(form->runningChecksums(), 0);
}

// A newer Browse while the first of two dropped files is read takes the
// first row over; the second file is not compared with someone else's choice.
TEST_F(Drops, ANewerBrowseDuringTwoFilesDropsTheirCompare)
{
    browse(pathOther);
    YieldScript script;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathBig), QUrl::fromLocalFile(pathOther)});
    // Queued after the first browse() has used its own answer, so the click made from the hook
    // gets the small file.
    fakes.chooser->answers << pathSmall;
    script.actions[3] = [&] { click(form->cmdBrowse); };
    setYieldHook(&scriptedYield, &script);

    ASSERT_TRUE(dropOn(Spot::PathBox, data));

    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
    // The dropped pair is abandoned as a whole: its second file must leave no path and no checksum
    // behind, although the first row does hold a valid result.
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    EXPECT_EQ(form->runningChecksums(), 0);
}

// While a modal window (a message, the chooser) holds the program, nothing
// can be dropped, as no button can be pressed.
TEST_F(Drops, NothingIsTakenWhileAModalWindowIsOpen)
{
    QDialog message(form);
    message.setModal(true);
    // show() returns at once where exec() would block, so the test can go on dropping while the
    // dialog is modal.
    message.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &message);
    EXPECT_FALSE(dropOn(Spot::PathBox, *payload(Payload::OneFile)));
    EXPECT_FALSE(dropOn(Spot::ClipboardBox, *payload(Payload::TwoFiles)));
    EXPECT_TRUE(form->txtMD5File->Text().isEmpty());
    // The same drop succeeds once the dialog is hidden, which shows that the modal window was the
    // reason for the refusals.
    message.hide();
    EXPECT_TRUE(dropOn(Spot::PathBox, *payload(Payload::OneFile)));
    EXPECT_EQ(form->txtVerify->Text(), crcOf(small));
}

// A drop taken just before Exit does nothing once the window has gone.
TEST_F(Drops, ADropPendingAtExitDoesNothing)
{
    // Accepted but left in the queue. The dropped data is a temporary that is gone after this
    // statement, so the queued work cannot read it later.
    ASSERT_TRUE(dropOn(Spot::PathBox, *payload(Payload::OneFile), false));
    click(form->cmdExit);
    QCoreApplication::sendPostedEvents();
    flushDeletes();
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    // The window may already be deleted here, so it is looked at only if it still exists; then the
    // drop must have left no path in it.
    if (form) {
        EXPECT_TRUE(form->txtMD5File->Text().isEmpty());
    }
}
