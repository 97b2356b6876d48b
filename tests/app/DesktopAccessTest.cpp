/*
 * Checks the main window as it is met without a mouse or on a dark desktop: what screen readers
 * are told, which keys run which command, and whether the controls stay legible. The tests start
 * the real form through AppFixture, queue answers for the fake file chooser, and then read the
 * result from accessibility interfaces, from the window's boxes or from grabbed pixels. Tests that
 * send shortcuts or follow the focus first make the window active. Where a command may close the
 * window, it is held by a QPointer and checked after pending deletions have run.
 */
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/TextBox.h"
#include "tests/support/Notifications.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <cctype>
#include <algorithm>
#include <functional>
#include <vector>
#include <string>

namespace {

QString accessibleText(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(t) : QStringLiteral("<no interface>");
}

}  // namespace

// ------------------------------------------------------------ screen readers

struct RoleCase {
    // The name as form->Control looks it up. An element of a control array carries its index, as
    // in cbCopy(1).
    const char* control;
    QAccessible::Role role;
    const char* name;
};

class AccessibleControls : public AppFixture, public ::testing::WithParamInterface<RoleCase> {};

// Looks up each control by name and compares what Qt reports to assistive technology. Buttons are
// also checked for the press action, which must be offered exactly when the button is enabled.
TEST_P(AccessibleControls, ReportRoleAndName)
{
    // Starts without a file, so there is no first checksum and Compare is still disabled.
    startWith(QString());
    const RoleCase& c = GetParam();
    QWidget* w = form->Control(QString::fromUtf8(c.control));
    ASSERT_NE(w, nullptr) << c.control;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr) << c.control;
    EXPECT_EQ(a->role(), c.role) << c.control;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.control;
    if (c.role == QAccessible::Button) {
        ASSERT_NE(a->actionInterface(), nullptr) << c.control;
        const bool canPress = a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        // Compare is disabled until a first checksum, and says so.
        EXPECT_EQ(canPress, QString::fromUtf8(c.control) != QStringLiteral("cmdCompare")) << c.control;
        // The state and the list of actions must agree: a button that offers no press action has
        // to report itself as disabled.
        EXPECT_EQ(a->state().disabled, !canPress) << c.control;
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, AccessibleControls,
                         ::testing::Values(RoleCase{"cmdBrowse", QAccessible::Button, "Browse"},
                                           RoleCase{"cmdCompare", QAccessible::Button, "Compare"},
                                           RoleCase{"cmdClear", QAccessible::Button, "Clear"},
                                           RoleCase{"cmdExit", QAccessible::Button, "Exit"},
                                           RoleCase{"cbCopy(1)", QAccessible::Button, "Copy checksum"},
                                           RoleCase{"cbCopy2", QAccessible::Button, "Copy second checksum"},
                                           RoleCase{"cbPaste", QAccessible::Button, "Paste checksum"},
                                           RoleCase{"txtMD5File", QAccessible::EditableText, "File"},
                                           RoleCase{"txtVerify", QAccessible::EditableText, "CRC32"},
                                           RoleCase{"txtComparePath", QAccessible::EditableText, "Second file"},
                                           RoleCase{"txtCompareFile", QAccessible::EditableText, "Second CRC32"},
                                           RoleCase{"txtClipboard", QAccessible::EditableText, "Clipboard"},
                                           RoleCase{"chkUppercase", QAccessible::CheckBox,
                                                    "Show results in upper case."},
                                           RoleCase{"lblPaste", QAccessible::StaticText, "Clipboard:"}),
                         [](const ::testing::TestParamInfo<RoleCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // cbCopy(1) becomes cbCopy_1_.
                             for (const char* c = info.param.control; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(AppFixture, PressActionOfCopyPutsTheChecksumOnTheClipboard)
{
    const QByteArray bytes = patternBytes(5000, 3);
    const QString path = files.write("a.bin", bytes);
    // The clipboard starts with another text, so the check at the end can succeed only if the
    // action really copied.
    startWith(path, QStringLiteral("old"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form->cbCopy);
    ASSERT_NE(a, nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(QApplication::clipboard()->text().toUpper(), referenceCrcText(bytes));
}

// Follows the descriptions of two boxes through start, Compare, typing and Clear. The clipboard
// box describes its verdict alone; the second checksum box puts the file name before it.
TEST_F(AppFixture, VerdictIsAlsoTheBoxesDescription)
{
    const QByteArray bytes = patternBytes(4000, 5);
    const QString path = files.write("a.bin", bytes);
    const QString same = files.write("same.bin", bytes);
    // Same length as the first file but another seed, so only the content makes the checksums
    // differ.
    const QString other = files.write("other.bin", patternBytes(4000, 6));
    startWith(path, referenceCrcText(bytes));
    EXPECT_EQ(accessibleText(form->txtClipboard, QAccessible::Description), QStringLiteral("matches"));
    // Before a second file is chosen the box has nothing to describe, neither a name nor a
    // verdict.
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description), QString());

    fakes.chooser->answers << other;
    click(form->cmdCompare);
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description),
              QStringLiteral("other.bin; does not match"));
    fakes.chooser->answers << same;
    click(form->cmdCompare);
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description), QStringLiteral("same.bin; matches"));

    // Eight digits like a real CRC-32, so it is the value that fails and not the length.
    form->txtClipboard->setText(QStringLiteral("12345678"));
    EXPECT_EQ(accessibleText(form->txtClipboard, QAccessible::Description), QStringLiteral("does not match"));

    click(form->cmdClear);
    // Clear has to empty the descriptions too, or a screen reader would go on telling a verdict
    // for files no longer shown.
    EXPECT_EQ(accessibleText(form->txtClipboard, QAccessible::Description), QString());
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description), QString());
}

// ------------------------------------------------------------------ keyboard

struct AltCase {
    const char* label;
    Qt::Key key;
    // Judges the outcome after the key. The window pointer is null when the command closed the
    // window, so a check that reads from the window must test it first.
    std::function<bool(AppFixture&, MainWindowUnderTest*, ScopedFakes&)> happened;
};

class AltKeys : public AppFixture, public ::testing::WithParamInterface<AltCase> {
public:
    static std::string label(const ::testing::TestParamInfo<AltCase>& info) { return info.param.label; }
};

TEST_P(AltKeys, UnderlinedLetterRunsTheCommand)
{
    const QString path = files.write("a.bin", patternBytes(3000, 7));
    startWith(path);
    // The commands need this state: Compare is enabled only after a first checksum, and Clear
    // needs something to take away.
    ASSERT_FALSE(form->txtVerify->Text().isEmpty());
    // Qt delivers shortcuts only to the active window, so the key would have no effect if it were
    // sent earlier.
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Focus in a text box: the letter must still reach the button.
    form->txtClipboard->setFocus();

    // Exit destroys the window. The QPointer then turns null by itself, where a plain pointer
    // would be left dangling for the check.
    QPointer<MainWindowUnderTest> window = form;
    QTest::keyClick(window->txtClipboard, GetParam().key, Qt::AltModifier);
    // Carries out deletions that were put off until later, so that a closed window is really gone
    // when the check asks for null.
    flushDeletes();
    EXPECT_TRUE(GetParam().happened(*this, window, fakes));
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, AltKeys,
    ::testing::Values(AltCase{"Browse", Qt::Key_B,
                              [](AppFixture&, MainWindowUnderTest*, ScopedFakes& f) {
                                  return f.chooser->titles == QStringList{"Open File"};
                              }},
                      AltCase{"Compare", Qt::Key_C,
                              [](AppFixture&, MainWindowUnderTest* w, ScopedFakes& f) {
                                  // No answer is queued for the chooser, so it opens once and no
                                  // second checksum appears.
                                  return f.chooser->titles.size() == 1 && w && w->txtCompareFile->Text().isEmpty();
                              }},
                      AltCase{"Clear", Qt::Key_L,
                              [](AppFixture&, MainWindowUnderTest* w, ScopedFakes& f) {
                                  // Clear is told apart from the other commands by three things:
                                  // the chooser stayed shut, the checksum is gone, and Compare is
                                  // disabled again.
                                  return f.chooser->titles.isEmpty() && w && w->txtVerify->Text().isEmpty() &&
                                         !w->cmdCompare->Enabled();
                              }},
                      AltCase{"Exit", Qt::Key_X,
                              [](AppFixture&, MainWindowUnderTest* w, ScopedFakes&) { return w == nullptr; }}),
    AltKeys::label);

// Enter on a focused button presses it as Space does, the keypad's Enter
// too.
struct EnterCase {
    const char* label;
    const char* button;
    // Here too the window is null once Exit has run, so the rows that read from it check it first.
    std::function<bool(MainWindowUnderTest*, ScopedFakes&)> happened;
};

class EnterKeys : public AppFixture, public ::testing::WithParamInterface<EnterCase> {
public:
    static std::string label(const ::testing::TestParamInfo<EnterCase>& info) { return info.param.label; }
};

// Runs the row's button twice, once with Return and once with the keypad's Enter, each time in a
// new window with the focus on that button.
TEST_P(EnterKeys, EnterOnAFocusedButtonPressesIt)
{
    const QString path = files.write("a.bin", patternBytes(3000, 7));
    // Qt has two key codes for the two keys, and the keypad's also comes with KeypadModifier. The
    // modifier thus serves to choose the code below.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        SCOPED_TRACE(modifiers == Qt::KeypadModifier ? "keypad Enter" : "Return");
        // A fresh window for each key.
        delete form.data();
        // The Exit row destroys its window in the first pass, and the other rows change theirs, so
        // the second key needs a new one.
        form = new MainWindowUnderTest;
        // The form is also reached through this global instance, which has to follow the
        // replacement.
        frmMain::instance() = form;
        // The rows compare the complete list of titles with a single entry, so a title left from
        // the first pass would make the second fail.
        fakes.chooser->titles.clear();
        startWith(path, QStringLiteral("old"));
        // Set after the start, so that it differs both from the text the window started with and
        // from the file's checksum. Paste and Copy can each be recognised by it.
        QGuiApplication::clipboard()->setText(QStringLiteral("deadbeef"));
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        QWidget* button = form->Control(QString::fromUtf8(GetParam().button));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        QPointer<MainWindowUnderTest> window = form;
        QTest::keyClick(button, modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, modifiers);
        flushDeletes();
        EXPECT_TRUE(GetParam().happened(window, fakes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, EnterKeys,
    ::testing::Values(EnterCase{"Browse", "cmdBrowse",
                                [](MainWindowUnderTest*, ScopedFakes& f) {
                                    return f.chooser->titles == QStringList{"Open File"};
                                }},
                      EnterCase{"Compare", "cmdCompare",
                                [](MainWindowUnderTest*, ScopedFakes& f) {
                                    // The title tells Compare's chooser from that of Browse, which
                                    // is just "Open File".
                                    return f.chooser->titles == QStringList{"Open File to verify"};
                                }},
                      EnterCase{"Paste", "cbPaste",
                                [](MainWindowUnderTest* w, ScopedFakes&) {
                                    return w && w->txtClipboard->Text() == QStringLiteral("deadbeef");
                                }},
                      EnterCase{"Copy", "cbCopy(1)",
                                [](MainWindowUnderTest* w, ScopedFakes&) {
                                    // The clipboard held deadbeef before the key, so equality with
                                    // the checksum box means that Copy ran.
                                    return w && QGuiApplication::clipboard()->text() == w->txtVerify->Text();
                                }},
                      EnterCase{"Exit", "cmdExit", [](MainWindowUnderTest* w, ScopedFakes&) { return w == nullptr; }}),
    EnterKeys::label);

// Tab goes down the window row by row from Browse, where the focus starts,
// then along the links and onto the share strip.
TEST_F(AppFixture, TabRunsDownTheWindowThenAlongTheLinks)
{
    startWith(files.write("a.bin", patternBytes(100, 1)));  // Compare enabled
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Records where the focus stands before any key is sent, which makes Browse the first entry.
    QStringList reached{QApplication::focusWidget()->objectName()};
    // Sixteen steps after the starting control give the 17 names below. A control added to or
    // taken out of the tab order shifts the list, and both the count and the names then need a
    // change.
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // The path boxes txtMD5File and txtComparePath are missing because they are disabled, and Tab
    // passes over disabled widgets.
    EXPECT_EQ(reached, (QStringList{"cmdBrowse", "txtVerify", "cbCopy(1)", "cmdCompare", "txtCompareFile", "cbCopy2",
                                    "txtClipboard", "cbPaste", "chkUppercase", "cmdClear", "cmdExit", "lblWebsite",
                                    "lblUpdate", "lblProducts", "lblDonate", "lblHelp", "IMG"}));
}

TEST_F(AppFixture, AltCDoesNothingWhileCompareIsDisabled)
{
    startWith(QString());
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The chooser is the first thing Compare would open, so an empty list of titles shows that the
    // command did not start.
    QTest::keyClick(form, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(fakes.chooser->titles.isEmpty());
}

// -------------------------------------------------------------- dark desktop

class DarkDesktop : public AppFixture {
protected:
    // Only prepares the dark palette. Each test applies it at its own moment, before or after the
    // window is made, because that order is what the two tests differ in.
    void SetUp() override
    {
        AppFixture::SetUp();
        saved = QApplication::palette();
        QPalette dark;
        // Colours are kept for each group separately; a group left out would keep light colours
        // for inactive windows or disabled boxes.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dark.setColor(group, QPalette::Window, QColor(30, 30, 30));
            dark.setColor(group, QPalette::WindowText, Qt::white);
            dark.setColor(group, QPalette::Base, QColor(20, 20, 20));
            dark.setColor(group, QPalette::Text, Qt::white);
            dark.setColor(group, QPalette::Button, QColor(45, 45, 45));
            dark.setColor(group, QPalette::ButtonText, Qt::white);
        }
        darkPalette = dark;
    }
    void TearDown() override
    {
        // The palette belongs to the whole application and would otherwise stay dark for the tests
        // that follow.
        QApplication::setPalette(saved);
        AppFixture::TearDown();
    }

    // Share of pixels of a control, as drawn in the window, darker than mid grey.
    double darkShare(QWidget* w)
    {
        // Grabs the area from the window instead of the widget alone, so that the picture behind a
        // transparent label is part of what is measured.
        const QImage shot = form->grab(QRect(w->mapTo(form.data(), QPoint(0, 0)), w->size())).toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        // For example, 200 dark pixels in an area of 40 x 20 give 200 / 800 = 0.25.
        return double(dark) / double(shot.width() * shot.height());
    }

    // Bounds the share of dark pixels on both sides. White letters on a light ground would leave
    // almost none and fall below the lower bound; a dark ground would go beyond the upper one.
    void expectReadable()
    {
        for (const char* name : {"lblFile", "lblFMD5", "lblCFile", "lblCMD5", "lblPaste", "lblMatch", "lblNoMatch"}) {
            QWidget* label = form->Control(name);
            ASSERT_NE(label, nullptr) << name;
            // Dark letters on the light picture: some dark pixels, mostly light.
            const double share = darkShare(label);
            EXPECT_GT(share, 0.03) << name;
            EXPECT_LT(share, 0.6) << name;
        }
        // The checksum box (button face) and the disabled path box (white, grey
        // text); the clipboard box is red here, which is dark by itself.
        for (TextBox* box : {form->txtVerify, form->txtMD5File}) {
            // The lower bound is smaller than for the labels, since a few characters cover less of
            // a wide box.
            const double share = darkShare(box);
            EXPECT_GT(share, 0.01) << box->objectName().toStdString();
            EXPECT_LT(share, 0.4) << box->objectName().toStdString();
        }
    }

    QPalette saved;
    QPalette darkPalette;
};

TEST_F(DarkDesktop, LabelsAndBoxesStayDarkOnLightWhenThePaletteTurnsDarkAfterStart)
{
    // The clipboard text is no checksum, which turns the clipboard box red; that is why
    // expectReadable leaves this box out.
    startWith(files.write("a.bin", patternBytes(100, 1)), QStringLiteral("clipboard text"));
    QApplication::setPalette(darkPalette);
    expectReadable();
}

TEST_F(DarkDesktop, LabelsAndBoxesStayDarkOnLightWhenTheDesktopIsDarkFromTheStart)
{
    // The window made by the fixture was built under the light palette. It must go before the
    // palette changes, so that the new one never sees light colours.
    delete form.data();
    QApplication::setPalette(darkPalette);
    form = new MainWindowUnderTest;
    frmMain::instance() = form;
    startWith(files.write("a.bin", patternBytes(100, 1)), QStringLiteral("clipboard text"));
    expectReadable();
}

// ------------------------------------------------------------ announcements

// Each checksum box names its file in its description, its verdict after
// it; the path boxes stay disabled and nothing drawn changes.
TEST_F(AppFixture, EachChecksumBoxNamesItsFileToScreenReaders)
{
    const QByteArray bytes = patternBytes(4000, 5);
    const QString first = files.write("first.bin", bytes);
    const QString other = files.write("other.bin", patternBytes(4000, 6));
    // Has the content of first.bin under another name: the description must change while the
    // checksum, and so the drawn box, stays the same.
    const QString next = files.write("next.bin", bytes);
    startWith(first);
    EXPECT_EQ(accessibleText(form->txtVerify, QAccessible::Description), QStringLiteral("first.bin"));
    EXPECT_EQ(accessibleText(form->txtVerify, QAccessible::Value), form->txtVerify->Text());
    // Taken before the other commands, as the reference for the comparison after the second
    // Browse.
    const QImage drawn = form->txtVerify->grab().toImage();
    fakes.chooser->answers << other;
    click(form->cmdCompare);
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description),
              QStringLiteral("other.bin; does not match"));
    fakes.chooser->answers << next;
    click(form->cmdBrowse);
    EXPECT_EQ(accessibleText(form->txtVerify, QAccessible::Description), QStringLiteral("next.bin"));
    EXPECT_EQ(form->txtVerify->grab().toImage(), drawn);  // the same checksum, drawn the same
    // The path boxes stay out of reach for the keyboard, so the description of the checksum box
    // has to carry the file's name.
    EXPECT_FALSE(form->txtMD5File->isEnabled());
    EXPECT_FALSE(form->txtComparePath->isEnabled());
    click(form->cmdClear);
    EXPECT_EQ(accessibleText(form->txtVerify, QAccessible::Description), QString());
    EXPECT_EQ(accessibleText(form->txtCompareFile, QAccessible::Description), QString());
}

// What reaches screen readers: a new notification for every verdict a
// command gives, also one equal to the last (a second paste, a second
// Compare), none for a keystroke that keeps it or a Compare cancelled.
TEST_F(AppFixture, EveryVerdictGivenIsANewNotificationAlsoWhenEqual)
{
    startWith(files.write("abc.txt", "abc"));  // 352441c2
    const QString same = files.write("same.txt", "abc");
    // The ids of the notifications already seen. A repeated verdict has the same words, so only
    // the id can show that it is a new one.
    std::vector<QAccessible::Id> told;
    QStringList words;
    // Whether a new notification appeared since the last look.
    auto heard = [&] {
        // True only if exactly one notification is shown and its id is not yet known; it is then
        // remembered. Call it after each step, or a notification from one step would be credited
        // to the next.
        const auto shown = shownNotifications(form.data());
        if (shown.size() != 1 || std::find(told.begin(), told.end(), shown[0].first) != told.end())
            return false;
        told.push_back(shown[0].first);
        words << shown[0].second;
        return true;
    };
    // In upper case, while the file's checksum may be shown in lower case: the comparison has to
    // ignore case to give "matches".
    QGuiApplication::clipboard()->setText(QStringLiteral("352441C2"));
    for (int paste = 0; paste < 2; ++paste) {
        click(form->cbPaste);
        EXPECT_TRUE(heard()) << "paste " << paste;
    }
    for (int compare = 0; compare < 2; ++compare) {
        fakes.chooser->answers << same;
        click(form->cmdCompare);
        EXPECT_TRUE(heard()) << "compare " << compare;
    }
    // An empty answer stands for a chooser closed without a choice.
    fakes.chooser->answers << QString();
    click(form->cmdCompare);  // cancelled: no verdict
    EXPECT_FALSE(heard());
    form->txtClipboard->setFocus();
    // Moves the cursor behind the last digit, so the next key makes 352441C20 and the verdict
    // changes from matching to not matching.
    QTest::keyClick(form->txtClipboard, Qt::Key_End);
    QTest::keyClicks(form->txtClipboard, QStringLiteral("0"));
    EXPECT_TRUE(heard());
    QTest::keyClicks(form->txtClipboard, QStringLiteral("0"));  // still does not match
    EXPECT_FALSE(heard());
    // Two pastes, two compares and one typed digit make five entries. The cancelled Compare and
    // the second zero add none.
    EXPECT_EQ(words, (QStringList{"Clipboard: matches", "Clipboard: matches", "Second CRC32: matches",
                                  "Second CRC32: matches", "Clipboard: does not match"}));
}

// Screen readers hear a box's verdict once each time it appears or changes
// (the bridge gets a description-changed event at the same point), never
// again for a keystroke or a paste that leaves it as it was.
TEST_F(AppFixture, EachVerdictIsAnnouncedOnceWhenItAppearsOrChanges)
{
    startWith(files.write("abc.txt", "abc"));  // 352441c2
    QStringList seen;
    // Connected after the start, so only verdicts from the steps below are recorded. All three
    // boxes are watched, to show that the clipboard box alone speaks.
    for (TextBox* box : {form->txtVerify, form->txtCompareFile, form->txtClipboard})
        QObject::connect(box, &TextBox::VerdictAnnounced, box, [&seen, box](const QString& verdict) {
            seen << box->objectName() + QStringLiteral(": ") + verdict;
        });
    form->txtClipboard->setFocus();
    // Typing: red from the first digit, and it stays red until the last.
    QTest::keyClicks(form->txtClipboard, QStringLiteral("352441c"));
    // Seven keys give one entry, because each of the seven partial texts has the same verdict.
    EXPECT_EQ(seen, QStringList{QStringLiteral("txtClipboard: does not match")});
    QTest::keyClicks(form->txtClipboard, QStringLiteral("2"));
    ASSERT_EQ(seen.size(), 2);
    // The eighth digit completes the checksum, and the change from red to green is the second
    // entry.
    EXPECT_EQ(seen.value(1), QStringLiteral("txtClipboard: matches"));
    EXPECT_EQ(form->txtClipboard->accessibleDescription(), QStringLiteral("matches"));
    // A paste gives the verdict anew: told again, also when it is the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("352441C2"));
    click(form->cbPaste);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.value(2), QStringLiteral("txtClipboard: matches"));
    // Clear takes the verdict away, and says so once.
    click(form->cmdClear);
    ASSERT_EQ(seen.size(), 4);
    // The verdict that is taken away arrives as an empty text, which leaves only the name of the
    // box and the colon.
    EXPECT_EQ(seen.value(3), QStringLiteral("txtClipboard: "));
}
