/*
 * Sends Qt mouse and key events to a VistaButton and checks its look, the events it raises and its
 * hover timer. The fixture writes those events to one log in the order they are raised, so
 * comparing the log checks order as well as content. Whether the pointer counts as over the button
 * comes from a flag the test sets, not from the event's coordinates, so tests set the flag before
 * they move, tick or change focus. Hover ticks and focus changes go through ButtonDriver, and no
 * test waits for the timer's interval. The last tests build their own buttons to check the tab
 * stop and real Tab traversal.
 */
#include "platform/forms/PropertyBag.h"
#include "tests/button/ButtonDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A shown, enabled 75 x 25 button whose "pointer is over me" answer the test
// sets, with every event it raises written to a log.
class Interaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set-up comes before the connections below, so anything it raises stays out of the log.
        b.InitProperties("cmd");
        ButtonDriver::place(b, 75, 25);
        // The probe reads the flag each time it is called, so a test can change the answer at any
        // moment by assigning to it.
        b.setMouseOverProbe([this] { return over; });
        using B = VistaButton;
        QObject::connect(&b, &B::Click, [this] { log << "Click"; });
        // The signals pass their arguments by non-const reference; the handlers here only read
        // them, so the button gets its values back unchanged.
        QObject::connect(&b, &B::KeyDown, [this](int& k, int& s) { log << QString("KeyDown %1 %2").arg(k).arg(s); });
        QObject::connect(&b, &B::KeyPress, [this](int& k) { log << QString("KeyPress %1").arg(k); });
        QObject::connect(&b, &B::KeyUp, [this](int& k, int& s) { log << QString("KeyUp %1 %2").arg(k).arg(s); });
        // Entries hold button, shift, x and y. Whole floats print without decimals, so a left
        // press at (10, 10) reads "MouseDown 1 0 10 10".
        QObject::connect(&b, &B::MouseDown, [this](int& bt, int& s, float& x, float& y) {
            log << QString("MouseDown %1 %2 %3 %4").arg(bt).arg(s).arg(x).arg(y);
        });
        QObject::connect(&b, &B::MouseMove, [this](int& bt, int& s, float& x, float& y) {
            log << QString("MouseMove %1 %2 %3 %4").arg(bt).arg(s).arg(x).arg(y);
        });
        QObject::connect(&b, &B::MouseUp, [this](int& bt, int& s, float& x, float& y) {
            log << QString("MouseUp %1 %2 %3 %4").arg(bt).arg(s).arg(x).arg(y);
        });
        QObject::connect(&b, &B::MouseIn, [this] { log << "MouseIn"; });
        QObject::connect(&b, &B::MouseOut, [this] { log << "MouseOut"; });
    }

    // sendEvent delivers synchronously, so state and log can be checked on return, and the event
    // may live on the stack.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, at, b.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    }
    // In Qt a move has no button that caused it; a drag shows only in the set of held buttons.
    void move(QPointF at, Qt::MouseButtons held = Qt::NoButton) { mouse(QEvent::MouseMove, at, Qt::NoButton, held); }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt counts the button going down among the held ones at a press, and no longer counts it
        // at its release.
        mouse(QEvent::MouseButtonPress, at, button, button);
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void key(QEvent::Type type, int k, const QString& text, bool autoRepeat = false)
    {
        // No modifier is ever set here, which is why the shift value in the expected key entries
        // is 0.
        QKeyEvent e(type, k, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(&b, &e);
    }
    void spaceDown(bool repeat = false) { key(QEvent::KeyPress, Qt::Key_Space, " ", repeat); }
    void spaceUp(bool repeat = false) { key(QEvent::KeyRelease, Qt::Key_Space, " ", repeat); }

    // Looks through the button's child timers and counts the active ones, so a stopped timer that
    // still awaits deletion does not count, while a second one left running by a repeated move
    // would.
    int runningTimers() const
    {
        int n = 0;
        for (QTimer* t : b.findChildren<QTimer*>())
            n += t->isActive() ? 1 : 0;
        return n;
    }
    // Matches whole entries, so an event with arguments must be given in full, as in "KeyDown 32
    // 0".
    int count(const QString& entry) const { return int(log.count(entry)); }

    VistaButton b;
    bool over = false;
    QStringList log;
};

}  // namespace

// Both passes use the same button, so each must leave it at rest: the hover ended and the focus
// gone.
TEST_F(Interaction, EnteringHoversWithOneTimerAndLeavingEndsItOnce)
{
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        b.setEnabledFlag(true);
        if (focused)
            ButtonDriver::gotFocus(b);
        log.clear();
        over = true;
        move({10, 10});
        EXPECT_EQ(b.CurrentState(), VistaButton::Hovered);
        QTimer* const timer = ButtonDriver::hover(b);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 10);
        move({20, 12});
        // The same pointer as before shows that a further move keeps the running timer instead of
        // starting another.
        EXPECT_EQ(ButtonDriver::hover(b), timer);
        EXPECT_EQ(runningTimers(), 1);
        // MouseIn is raised for each of the two moves over the button, not just on entering,
        // whereas MouseOut comes once.
        EXPECT_EQ(count("MouseIn"), 2);

        ButtonDriver::hoverTick(b);  // still over
        EXPECT_EQ(runningTimers(), 1);
        EXPECT_EQ(count("MouseOut"), 0);

        over = false;
        ButtonDriver::hoverTick(b);
        EXPECT_EQ(b.CurrentState(), focused ? VistaButton::Focused : VistaButton::Normal);
        EXPECT_EQ(ButtonDriver::hover(b), nullptr);
        EXPECT_EQ(runningTimers(), 0);
        ButtonDriver::hoverTick(b);  // a stopped timer ticks no more
        EXPECT_EQ(count("MouseOut"), 1);
        ButtonDriver::lostFocus(b);
    }
}

// Follows one held press across the button's edges: the look changes with the position of each
// move, and the release settles it.
TEST_F(Interaction, PressDragOutAndReleaseOutside)
{
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        b.setEnabledFlag(true);
        if (focused)
            ButtonDriver::gotFocus(b);
        log.clear();
        over = true;
        press({10, 10});
        EXPECT_EQ(b.CurrentState(), VistaButton::Pressed);
        EXPECT_TRUE(b.IsPressed());
        // x = -5 lies left of the button, so the pressed look gives way to the hovered one
        // although the probe still says the pointer is over.
        move({-5, 10}, Qt::LeftButton);
        EXPECT_EQ(b.CurrentState(), VistaButton::Hovered);
        move({10, 10}, Qt::LeftButton);
        EXPECT_EQ(b.CurrentState(), VistaButton::Pressed);
        ASSERT_NE(ButtonDriver::hover(b), nullptr);
        // The button spans x 0 to 74, so 80 is beyond its right edge. The flag turns false only
        // afterwards, leaving it to the tick to notice.
        move({80, 10}, Qt::LeftButton);
        over = false;
        ButtonDriver::hoverTick(b);  // the hover ends, the look stays while held
        EXPECT_EQ(b.CurrentState(), VistaButton::Hovered);
        EXPECT_EQ(count("MouseOut"), 1);
        release({80, 10});
        EXPECT_FALSE(b.IsPressed());
        // The hover has already ended by now, so the release itself has to bring back the resting
        // look; no later tick would.
        EXPECT_EQ(b.CurrentState(), focused ? VistaButton::Focused : VistaButton::Normal);
        // The press is logged ahead of any MouseIn that the moves add.
        EXPECT_EQ(log.first(), "MouseDown 1 0 10 10");
        EXPECT_EQ(log.last(), "MouseUp 1 0 80 10");
        EXPECT_EQ(count("Click"), 0);
        ButtonDriver::lostFocus(b);
    }
}

// The flag stays false throughout, so these clicks depend on where the release lands, not on the
// probe.
TEST_F(Interaction, MouseClickNeedsALeftPressAndReleaseOnTheButton)
{
    // The last pixel of a 75 x 25 button is (74, 24). Its neighbours (73, 24) and (74, 23) still
    // click, so the cut at that corner is one pixel.
    const struct {
        QPointF releaseAt;
        Qt::MouseButton button;
        bool click;
    } cases[] = {
        {{10, 10}, Qt::LeftButton, true},   {{73, 24}, Qt::LeftButton, true},
        {{74, 23}, Qt::LeftButton, true},   {{74, 24}, Qt::LeftButton, false},  // a cut-out corner
        {{-5, 10}, Qt::LeftButton, false},  {{80, 10}, Qt::LeftButton, false},
        {{0, 0}, Qt::LeftButton, false},  // a cut-out corner
        {{10, 10}, Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        log.clear();
        press({10, 10}, c.button);
        release(c.releaseAt, c.button);
        const QStringList expected = c.click ? QStringList{"Click"} : QStringList{};
        // The first two entries are the press and the release. What follows must be one Click or
        // nothing, which also fixes Click after MouseUp.
        EXPECT_EQ(log.mid(2), expected) << c.releaseAt.x() << "," << c.releaseAt.y() << " button " << c.button;
        EXPECT_TRUE(log.value(1).startsWith("MouseUp"));
    }
}

TEST_F(Interaction, SpaceWithThePointerElsewhere)
{
    ButtonDriver::gotFocus(b);
    EXPECT_EQ(b.CurrentState(), VistaButton::Focused);
    over = false;
    spaceDown();
    EXPECT_EQ(b.CurrentState(), VistaButton::Pressed);
    spaceUp();
    // The key acts as a mouse press with button 0 at (0, 0). Its MouseUp reports x = -1 because
    // the pointer is elsewhere; with the pointer over, the next test gets 0.
    EXPECT_EQ(log, (QStringList{"MouseDown 0 0 0 0", "KeyDown 32 0", "KeyPress 32", "MouseUp 0 0 -1 0", "Click",
                                "KeyUp 32 0"}));
    EXPECT_EQ(b.CurrentState(), VistaButton::Focused);
}

TEST_F(Interaction, SpaceWithThePointerOverLeavesHoveredWithoutATimer)
{
    over = true;
    ButtonDriver::gotFocus(b);
    EXPECT_EQ(b.CurrentState(), VistaButton::Normal);  // the pointer is over: no focus look
    spaceDown();
    spaceUp();
    EXPECT_TRUE(log.contains("MouseUp 0 0 0 0"));
    EXPECT_EQ(count("Click"), 1);
    // The look comes from the key's release, not from a move, so no hover timer belongs to it.
    EXPECT_EQ(b.CurrentState(), VistaButton::Hovered);
    EXPECT_EQ(ButtonDriver::hover(b), nullptr);
    move({10, 10});  // the look does not change, so no timer starts
    EXPECT_EQ(ButtonDriver::hover(b), nullptr);
}

TEST_F(Interaction, HeldSpaceRepeatsThePress)
{
    ButtonDriver::gotFocus(b);
    spaceDown();
    // Taken after the first press has drawn the pressed look, so any redraw caused by the repeats
    // would show as a difference.
    const int redraws = b.renderCounts().redraws;
    for (int i = 0; i < 2; ++i) {
        spaceUp(true);  // repeats come as release-press pairs
        spaceDown(true);
    }
    // One real press and two repeated ones make three. The repeated releases raise no KeyUp, and
    // only the real release below clicks.
    EXPECT_EQ(count("MouseDown 0 0 0 0"), 3);
    EXPECT_EQ(count("KeyDown 32 0"), 3);
    EXPECT_EQ(count("KeyUp 32 0"), 0);
    EXPECT_EQ(b.CurrentState(), VistaButton::Pressed);
    EXPECT_EQ(b.renderCounts().redraws, redraws);
    spaceUp();
    EXPECT_EQ(count("Click"), 1);
    EXPECT_EQ(count("KeyUp 32 0"), 1);
}

TEST_F(Interaction, OtherKeysOnlyPassOn)
{
    key(QEvent::KeyPress, Qt::Key_Escape, "\x1b");
    key(QEvent::KeyRelease, Qt::Key_Escape, "\x1b");
    key(QEvent::KeyPress, Qt::Key_A, "a");
    // KeyDown carries the key code and KeyPress the character, hence 65 and then 97 for "a". A has
    // no KeyUp because the test never releases it.
    EXPECT_EQ(log, (QStringList{"KeyDown 27 0", "KeyPress 27", "KeyUp 27 0", "KeyDown 65 0", "KeyPress 97"}));
    EXPECT_EQ(b.CurrentState(), VistaButton::Normal);
}

// Enter presses a focused button as Space does: Return and the keypad's
// Enter alike, the look pressed while the key is down.
TEST_F(Interaction, EnterPressesAFocusedButtonAsSpaceDoes)
{
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        const int k = modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        SCOPED_TRACE(k == Qt::Key_Enter ? "keypad Enter" : "Return");
        log.clear();
        ButtonDriver::gotFocus(b);
        over = false;
        // Built by hand because key() sets no modifiers and keeps the event to itself, while the
        // test needs to see whether it was accepted.
        QKeyEvent down(QEvent::KeyPress, k, modifiers, "\r");
        QApplication::sendEvent(&b, &down);
        // Qt passes an ignored key press on to the parent widget, so accepting it keeps Enter from
        // acting there as well.
        EXPECT_TRUE(down.isAccepted());
        EXPECT_EQ(b.CurrentState(), VistaButton::Pressed);
        QKeyEvent up(QEvent::KeyRelease, k, modifiers, "\r");
        QApplication::sendEvent(&b, &up);
        EXPECT_EQ(log, (QStringList{"MouseDown 0 0 0 0", "KeyDown 13 0", "KeyPress 13", "MouseUp 0 0 -1 0", "Click",
                                    "KeyUp 13 0"}));
        EXPECT_EQ(b.CurrentState(), VistaButton::Focused);
        ButtonDriver::lostFocus(b);
    }
}

// The release of an Enter pressed elsewhere (the one that closed a dialog
// comes to the focused button) or whose press the focus's leaving ended
// clicks nothing; Space's release keeps clicking as it always has.
TEST_F(Interaction, EnterReleasedWithoutItsPressHereClicksNothing)
{
    ButtonDriver::gotFocus(b);
    key(QEvent::KeyRelease, Qt::Key_Return, "\r");
    // The release still raises KeyUp; only the mouse events and the click are withheld.
    EXPECT_EQ(log, QStringList{"KeyUp 13 0"});

    log.clear();
    key(QEvent::KeyPress, Qt::Key_Return, "\r");
    ButtonDriver::lostFocus(b);
    ButtonDriver::gotFocus(b);
    key(QEvent::KeyRelease, Qt::Key_Return, "\r");
    // Only clicks are counted, since the log rightly holds the events of the press.
    EXPECT_EQ(count("Click"), 0) << log.join(", ").toStdString();
    EXPECT_FALSE(b.IsPressed());

    log.clear();
    spaceUp();
    EXPECT_EQ(count("Click"), 1);
}

TEST_F(Interaction, DisabledButtonIsSilent)
{
    b.setEnabledFlag(false);
    over = true;
    press({10, 10});
    move({12, 10}, Qt::LeftButton);
    release({12, 10});
    spaceDown();
    spaceUp();
    key(QEvent::KeyPress, Qt::Key_Return, "\r");
    key(QEvent::KeyRelease, Qt::Key_Return, "\r");
    key(QEvent::KeyPress, Qt::Key_A, "a");
    ButtonDriver::gotFocus(b);
    // A disabled button still records focus, but raises nothing and keeps its disabled look.
    EXPECT_TRUE(b.HasFocus());
    over = false;
    ButtonDriver::lostFocus(b);
    ButtonDriver::gotFocus(b);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_EQ(b.CurrentState(), VistaButton::Disabled);
    EXPECT_FALSE(b.IsPressed());
    EXPECT_EQ(ButtonDriver::hover(b), nullptr);
}

TEST_F(Interaction, DisablingDuringAHoverStillEndsItWithMouseOut)
{
    over = true;
    move({10, 10});
    ASSERT_NE(ButtonDriver::hover(b), nullptr);
    b.setEnabledFlag(false);
    EXPECT_EQ(b.CurrentState(), VistaButton::Disabled);
    // Cleared after the hover began, so the comparison below sees only what the disabled button
    // raises: nothing for the move and the tick while over, then one MouseOut.
    log.clear();
    move({12, 10});
    ButtonDriver::hoverTick(b);
    EXPECT_EQ(b.CurrentState(), VistaButton::Disabled);
    over = false;
    ButtonDriver::hoverTick(b);
    EXPECT_EQ(log, QStringList{"MouseOut"});
    EXPECT_EQ(b.CurrentState(), VistaButton::Disabled);
    EXPECT_EQ(ButtonDriver::hover(b), nullptr);
}

TEST_F(Interaction, EnablingWhileOverShowsNormal)
{
    over = true;
    move({10, 10});
    b.setEnabledFlag(false);
    b.setEnabledFlag(true);
    // Enabling does not ask for the hover look even with the pointer over; the next move brings it
    // back.
    EXPECT_EQ(b.CurrentState(), VistaButton::Normal);
    move({11, 10});
    EXPECT_EQ(b.CurrentState(), VistaButton::Hovered);
}

TEST_F(Interaction, FocusChangesTheLookOnlyWhenThePointerIsAway)
{
    const struct {
        bool over;
        VistaButton::ButtonState afterGot, afterLost;
    } cases[] = {{false, VistaButton::Focused, VistaButton::Normal},
                 {true, VistaButton::Hovered, VistaButton::Hovered}};
    for (const auto& c : cases) {
        // Each row starts from the hovered look, so a look that stays put can be told from one
        // that focus has changed.
        ButtonDriver::showLook(b, VistaButton::Hovered);
        ASSERT_EQ(b.CurrentState(), VistaButton::Hovered);
        over = c.over;
        ButtonDriver::gotFocus(b);
        EXPECT_EQ(b.CurrentState(), c.afterGot) << c.over;
        ButtonDriver::lostFocus(b);
        EXPECT_EQ(b.CurrentState(), c.afterLost) << c.over;
        EXPECT_FALSE(b.HasFocus());
    }
}

namespace {

// A form with a text box, the button and another text box, in tab order.
struct TabForm {
    TabForm()
    {
        // The layout belongs to the form, and adding the widgets makes them its children, so the
        // form deletes them and the raw pointers must not be deleted.
        auto* layout = new QVBoxLayout(&form);
        first = new QLineEdit;
        button = new VistaButton;
        last = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(button);
        layout->addWidget(last);
        button->InitProperties("cmd");
        form.show();
        form.activateWindow();
    }
    QWidget* afterTab()
    {
        // Starting from the first box each time makes calls independent of where the focus was
        // left.
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Tab);
        return QApplication::focusWidget();
    }
    QWidget form;
    QLineEdit* first;
    VistaButton* button;
    QLineEdit* last;
};

}  // namespace

TEST(VistaButtonTabOrder, DisabledButtonLeavesTheTabOrderAndReturns)
{
    TabForm f;
    // Focus reaches a widget only in an active window; without the wait, focusWidget() could
    // return null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    EXPECT_EQ(f.afterTab(), f.button);
    f.button->setEnabledFlag(false);
    EXPECT_FALSE(f.button->TabStop());
    EXPECT_EQ(f.afterTab(), f.last);
    f.button->setEnabledFlag(true);
    EXPECT_TRUE(f.button->TabStop());
    EXPECT_EQ(f.afterTab(), f.button);
}

TEST(VistaButtonTabOrder, ButtonWithoutTabStopStaysOut)
{
    VistaButton b;
    b.InitProperties("cmd");
    b.setTabStop(false);
    b.setEnabledFlag(false);
    b.setEnabledFlag(true);
    // Enabling restores a tab stop that disabling took away, and must not switch on one that was
    // already off.
    EXPECT_FALSE(b.TabStop());
}

TEST(VistaButtonTabOrder, AtDesignTimeTheTabStopIsLeftAlone)
{
    VistaButton b;
    b.InitProperties("cmd");
    b.setUserMode(false);
    b.setEnabledFlag(false);
    // With user mode off, disabling leaves the property as it was set, so a designer would not see
    // it change.
    EXPECT_TRUE(b.TabStop());
}

TEST(VistaButtonTabOrder, StoredDisabledButtonLoadsOutOfTheTabOrder)
{
    VistaButton b;
    PropertyBag bag;
    // Only the enabled flag is stored, so the tab stop that returns on enabling is the one the
    // button has by default.
    bag.WriteProperty("Enabled", false);
    b.ReadProperties(bag);
    EXPECT_FALSE(b.TabStop());
    b.setEnabledFlag(true);
    EXPECT_TRUE(b.TabStop());
}
