/*
 * Checks a button's Alt mnemonic and what it reports to accessibility clients, using real windows
 * and Qt key events. The tests build one or two KeyWindow objects, whose add loads a button
 * through a PropertyBag and ties its Click signal to a counter, so a result is read as a count by
 * index. A window has to be activated before keys are sent, since a mnemonic answers only in the
 * active window. Name, role, state and press action are read through the interface that Qt returns
 * for the button.
 */
#include "controls/button/VistaButton.h"
#include "controls/button/VistaButtonAccessible.h"
#include "platform/forms/PropertyBag.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

struct CaptionCase {
    const char* caption;
    const char* plain;
    int key;  // Qt key of the Alt mnemonic, 0 for none
};

class CaptionTable : public ::testing::TestWithParam<CaptionCase> {};

// A shown, active window holding buttons that count their clicks.
class KeyWindow {
public:
    KeyWindow() { window.resize(300, 100); }

    // The window owns the returned button, so tests do not delete it. Its index in clicks is the
    // order of adding, from 0.
    VistaButton* add(const QString& caption, bool enabled = true)
    {
        auto* b = new VistaButton(&window);
        b->InitProperties(QStringLiteral("cmd"));
        // Caption and flag come in as stored values through ReadProperties; the setters are left
        // for tests of later changes.
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("Caption"), caption);
        bag.WriteProperty(QStringLiteral("Enabled"), enabled);
        b->ReadProperties(bag);
        // The size is read before the push below: the first button stands at x = 0, the second at
        // 80, 5 pixels clear of the first.
        b->setGeometry(int(clicks.size()) * 80, 10, 75, 25);
        clicks.push_back(0);
        const std::size_t i = clicks.size() - 1;
        // Captures the index, not a reference to the counter, because a later push_back may move
        // the vector's storage.
        QObject::connect(b, &VistaButton::Click, [this, i] { ++clicks[i]; });
        return b;
    }

    void activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The key goes to the window, not to a button, so a click comes from the mnemonic and not from
    // the button's own key handling.
    void altKey(int key) { QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier); }

    QWidget window;
    std::vector<int> clicks;
};

}  // namespace

TEST_P(CaptionTable, AltWithTheUnderlinedLetterClicksAndTheNameDropsTheAmpersand)
{
    const CaptionCase& c = GetParam();
    KeyWindow w;
    VistaButton* b = w.add(QString::fromUtf8(c.caption));
    w.activate();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.plain));

    // Every letter of the alphabet: only the underlined one clicks.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        w.altKey(key);
    // The loop sends 26 letters, so a second letter that also clicked would show here as 2.
    EXPECT_EQ(w.clicks[0], c.key ? 1 : 0);
    if (c.key) {
        w.altKey(c.key);
        EXPECT_EQ(w.clicks[0], 2);
        // Without Alt the letter is only a key press.
        QTest::keyClick(&w.window, Qt::Key(c.key));
        EXPECT_EQ(w.clicks[0], 2);
    }
}

// A doubled ampersand shows as one and sets no key: "Fish && &Chips" reads "Fish & Chips" and
// answers to C. A single one at the end is dropped.
INSTANTIATE_TEST_SUITE_P(Captions, CaptionTable,
                         ::testing::Values(CaptionCase{"&Browse", "Browse", Qt::Key_B},
                                           CaptionCase{"C&lose", "Close", Qt::Key_L},
                                           CaptionCase{"E&xit", "Exit", Qt::Key_X},
                                           CaptionCase{"Save && Go", "Save & Go", 0},
                                           CaptionCase{"Fish && &Chips", "Fish & Chips", Qt::Key_C},
                                           CaptionCase{"Plain", "Plain", 0}, CaptionCase{"Trailing&", "Trailing", 0}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) {
                             // Test names may hold only letters, digits and underscores: "Save &&
                             // Go" becomes Save____Go.
                             std::string name;
                             for (const char* c = info.param.caption; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(VistaButtonKeys, DisabledButtonIgnoresItsKeyUntilEnabled)
{
    KeyWindow w;
    VistaButton* b = w.add(QStringLiteral("&Compare"), false);
    w.activate();
    w.altKey(Qt::Key_C);
    EXPECT_EQ(w.clicks[0], 0);
    b->setEnabledFlag(true);
    w.altKey(Qt::Key_C);
    EXPECT_EQ(w.clicks[0], 1);
}

TEST(VistaButtonKeys, NewCaptionMovesTheKey)
{
    KeyWindow w;
    VistaButton* b = w.add(QStringLiteral("&Browse"));
    w.activate();
    b->setCaption(QStringLiteral("&Open"));
    w.altKey(Qt::Key_B);
    EXPECT_EQ(w.clicks[0], 0);
    w.altKey(Qt::Key_O);
    EXPECT_EQ(w.clicks[0], 1);
    // Without an ampersand the button has no key at all, so the count stays at 1.
    b->setCaption(QStringLiteral("Open"));
    w.altKey(Qt::Key_O);
    EXPECT_EQ(w.clicks[0], 1);
}

TEST(VistaButtonKeys, KeyBelongsToTheActiveWindowOnly)
{
    // Both captions underline L, so only the active window decides which button is clicked.
    KeyWindow main, other;
    main.add(QStringLiteral("C&lear"));
    other.add(QStringLiteral("C&lose"));
    other.window.show();
    main.activate();
    main.altKey(Qt::Key_L);
    EXPECT_EQ(main.clicks[0], 1);
    EXPECT_EQ(other.clicks[0], 0);
    other.activate();
    other.altKey(Qt::Key_L);
    EXPECT_EQ(main.clicks[0], 1);
    EXPECT_EQ(other.clicks[0], 1);
}

TEST(VistaButtonKeys, SharedLetterMovesFocusInsteadOfClicking)
{
    KeyWindow w;
    VistaButton* first = w.add(QStringLiteral("&Copy"));
    VistaButton* second = w.add(QStringLiteral("&Compare"));
    w.activate();
    w.altKey(Qt::Key_C);
    w.altKey(Qt::Key_C);
    // Two buttons claim Alt+C, which makes the shortcut ambiguous: Qt passes it to one of them as
    // a focus move. The test leaves open which one holds the focus after two presses.
    EXPECT_EQ(w.clicks[0] + w.clicks[1], 0);
    EXPECT_TRUE(first->hasFocus() || second->hasFocus());
}

TEST(VistaButtonAccessibility, PressActionClicksOnlyWhileEnabledAndStateFollowsTheFlag)
{
    KeyWindow w;
    VistaButton* b = w.add(QStringLiteral("&Browse"));
    w.activate();
    // Asked for once and read again after the flag changes, so state and action list must follow
    // the button live.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    QAccessibleActionInterface* act = a->actionInterface();
    ASSERT_NE(act, nullptr);
    ASSERT_TRUE(act->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(act->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QKeySequence(Qt::ALT | Qt::Key_B).toString(QKeySequence::NativeText)});
    EXPECT_FALSE(a->state().disabled);

    act->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.clicks[0], 1);

    b->setEnabledFlag(false);
    EXPECT_TRUE(a->state().disabled);
    EXPECT_FALSE(act->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A client can still call the action by name after it has left the list; that must not click.
    act->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.clicks[0], 1);
}

TEST(VistaButtonAccessibility, AccessibleNameWinsOverAnEmptyCaption)
{
    KeyWindow w;
    VistaButton* b = w.add(QString());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());
    b->setAccessibleName(QStringLiteral("Copy checksum"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Copy checksum"));
    EXPECT_EQ(a->role(), QAccessible::Button);
}
