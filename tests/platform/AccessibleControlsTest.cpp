// What screen readers and the keyboard get from the form host's own
// controls: link labels, line edits, text boxes, readable pictures,
// announcements and forms.
#include "platform/controls/Announcer.h"
#include "platform/controls/Label.h"
#include "platform/controls/LineEditAccessible.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/Form.h"
#include "platform/services/OleColor.h"
#include "tests/support/Notifications.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(LinkLabel, IsAFocusableLinkThatEnterSpaceAndThePressActionClick)
{
    Form form;
    auto* link = new Label(&form);
    link->setText(QStringLiteral("Help"));
    link->setLink(true);
    auto* plain = new Label(&form);
    plain->setText(QStringLiteral("File:"));
    form.show();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Help"));
    EXPECT_EQ(link->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface* p = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->role(), QAccessible::StaticText);
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);

    // The spy is not cleared between checks, so its count adds up: three from Return, Enter and
    // Space, still three after A, and four once the press action has run.
    QSignalSpy clicks(link, &Label::Click);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(link, key);
    QTest::keyClick(link, Qt::Key_A);  // any other key does nothing
    EXPECT_EQ(clicks.count(), 3);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 4);

    // A plain label takes no keys for a click.
    QSignalSpy plainClicks(plain, &Label::Click);
    // QTest::keyClick hands the key straight to the widget it is given, so this one reaches the
    // label even though the label cannot take focus. A count of zero therefore shows that the
    // label itself ignores the key.
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(plainClicks.count(), 0);
}

TEST(FormAccessible, ATopLevelFormIsAFrameNamedByItsTitle)
{
    Form form;
    form.setWindowTitle(QStringLiteral("Velko-Quorbit"));
    form.show();
    // The form has no parent, which makes it a top-level window, and its accessible name is
    // expected to be the window title set above.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Velko-Quorbit"));
}

// ------------------------------------------------------------- line edits

// The line a screen reader reads from a line edit as Orca reads it: the
// text of each run of like attributes from the start, a run that ends where
// it starts taken as one character long, joined while the attributes stay
// the same (here: none).
QString lineAsOrcaJoinsIt(QAccessibleTextInterface* text)
{
    const int count = text->characterCount();
    int start = 0;
    int end = 0;
    for (int offset = 0; offset < count;) {
        int runStart = 0;
        int runEnd = 0;
        text->attributes(offset, &runStart, &runEnd);
        end = runEnd;
        offset = std::max(runEnd, offset + 1);
    }
    return text->text(start, end);
}

struct LineCase {
    const char* text;
    const char* lastWord;  // the word or other item that ends the text
};

class LineEdits : public ::testing::TestWithParam<LineCase> {};

// Every line is read whole, and the end of the text reads the item that
// ends it (Qt 6.4's own never returned there).
TEST_P(LineEdits, ReadWholeWithTheLastWordAtTheEnd)
{
    Form form;
    auto* box = new TextBox(&form);
    box->setText(QString::fromUtf8(GetParam().text));
    form.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->textInterface(), nullptr);
    QAccessibleTextInterface* t = a->textInterface();
    EXPECT_EQ(lineAsOrcaJoinsIt(t), box->text());
    const int n = t->characterCount();
    ASSERT_EQ(n, box->text().size());
    int start = -1;
    int end = -1;
    const QString word = t->textAtOffset(n, QAccessible::WordBoundary, &start, &end);
    EXPECT_EQ(word, QString::fromUtf8(GetParam().lastWord));
    // An empty text has no item at all.
    EXPECT_EQ(end, n == 0 ? -1 : n);
    EXPECT_EQ(word, box->text().mid(start, end - start));
    // The cursor's offset (-2) is the end after setText.
    EXPECT_EQ(t->textAtOffset(-2, QAccessible::SentenceBoundary, &start, &end).isEmpty(), n == 0);
    EXPECT_EQ(t->textAtOffset(0, QAccessible::LineBoundary, &start, &end), box->text());
}

INSTANTIATE_TEST_SUITE_P(Texts, LineEdits,
                         ::testing::Values(LineCase{"352441c2", "352441c2"}, LineCase{"a", "a"},
                                           LineCase{"abc def", "def"}, LineCase{"/tmp/dl/file.iso", "iso"},
                                           LineCase{"SHA256: ab ", " "}, LineCase{"", ""}),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return "text" + std::to_string(info.index);
                         });

// The dialogs' line edits are the host's too; a spin box keeps its own.
TEST(LineEditAccessible, EveryLineEditButASpinBoxsHasIt)
{
    Form form;
    auto* plain = new QLineEdit(QStringLiteral("small.txt"), &form);
    auto* spin = new QSpinBox(&form);
    form.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(dynamic_cast<LineEditAccessible*>(a), nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_EQ(lineAsOrcaJoinsIt(a->textInterface()), QStringLiteral("small.txt"));
    QLineEdit* spinEdit = spin->findChild<QLineEdit*>();
    ASSERT_NE(spinEdit, nullptr);
    EXPECT_EQ(dynamic_cast<LineEditAccessible*>(QAccessible::queryAccessibleInterface(spinEdit)), nullptr);
}

// A locked box is read, selected and left as it is; an open one is edited.
TEST(LineEditAccessible, ALockedBoxIsNotChangedThroughIt)
{
    Form form;
    auto* locked = new TextBox(&form);
    locked->setText(QStringLiteral("352441c2"));
    locked->setLocked(true);
    auto* open = new TextBox(&form);
    open->setText(QStringLiteral("352441c2"));
    form.show();
    for (auto [box, changes] : {std::pair{locked, false}, std::pair{open, true}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->state().readOnly, !changes);
        EXPECT_TRUE(a->state().selectableText);
        a->textInterface()->setSelection(0, 0, 8);
        int start = -1;
        int end = -1;
        a->textInterface()->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, 8));
        EXPECT_EQ(a->textInterface()->selectionCount(), 1);
        a->editableTextInterface()->insertText(8, QStringLiteral("x"));
        a->setText(QAccessible::Value, QStringLiteral("deadbeef"));
        EXPECT_EQ(box->text(), changes ? QStringLiteral("deadbeef") : QStringLiteral("352441c2"));
        EXPECT_EQ(a->text(QAccessible::Value), box->text());
    }
}

// ---------------------------------------------------------------- text boxes

// A box's accessible description is what its text belongs to, then its
// verdict; announceVerdict tells the verdict again, unchanged.
TEST(TextBoxWords, TheSubjectComesBeforeTheVerdictAndTheVerdictIsToldAgain)
{
    Form form;
    auto* box = new TextBox(&form);
    form.show();
    QStringList told;
    QObject::connect(box, &TextBox::VerdictAnnounced, box, [&told](const QString& v) { told << v; });
    box->announceVerdict();  // no verdict yet: nothing
    box->setSubject(QStringLiteral("other.bin"));
    EXPECT_EQ(box->accessibleDescription(), QStringLiteral("other.bin"));
    box->setBackColorSpoken(OleColor::Green, QStringLiteral("matches"));
    EXPECT_EQ(box->accessibleDescription(), QStringLiteral("other.bin; matches"));
    EXPECT_TRUE(box->toolTip().isEmpty());
    box->setBackColorSpoken(OleColor::Green, QStringLiteral("matches"));  // unchanged: not told
    box->announceVerdict();
    box->setSubject(QString());
    EXPECT_EQ(box->accessibleDescription(), QStringLiteral("matches"));
    box->setBackColor(OleColor::ButtonFace);
    EXPECT_TRUE(box->accessibleDescription().isEmpty());
    box->announceVerdict();
    EXPECT_EQ(told, (QStringList{"matches", "matches", ""}));
}

// ------------------------------------------------------------- announcements

// Each message is a new object that appears named by it, also when the
// words are those of the last: a screen reader speaks a notification when
// it appears, and once for each object.
TEST(Announcer, EachMessageIsANewNotificationAlsoWhenTheWordsRepeat)
{
    Form form;
    form.show();
    Announcer announcer(&form);
    std::vector<QAccessible::Id> seen;
    for (const char* words : {"Clipboard: matches", "Clipboard: matches", "Clipboard: does not match"}) {
        announcer.announce(QString::fromUtf8(words));
        const auto shown = shownNotifications(&form);
        ASSERT_EQ(shown.size(), 1u) << words;
        EXPECT_EQ(shown[0].second, QString::fromUtf8(words));
        for (QAccessible::Id before : seen)
            EXPECT_NE(shown[0].first, before) << words;
        seen.push_back(shown[0].first);
    }
    announcer.announce(QString());  // nothing to say: the last one stays
    EXPECT_EQ(shownNotifications(&form).size(), 1u);
}

// ---------------------------------------------------------- readable pictures

TEST(PictureBoxReadable, ABannerIsAPictureReachedWithTabAndReadByItsWords)
{
    Form form;
    auto* banner = new PictureBox(&form);
    banner->setAccessibleName(QStringLiteral("Brambleclip"));
    banner->setAccessibleDescription(QStringLiteral("A clipboard that remembers."));
    form.show();
    EXPECT_EQ(banner->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(banner);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->role(), QAccessible::Graphic);

    banner->setReadable(true);
    EXPECT_EQ(banner->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(banner);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Brambleclip"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("A clipboard that remembers."));
    EXPECT_TRUE(a->state().focusable);

    banner->setReadable(false);
    EXPECT_EQ(banner->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QAccessible::queryAccessibleInterface(banner)->role(), QAccessible::Graphic);
}

}  // namespace
