// Focus, activation, hover and keys through Qt's own events, as a person
// produces them: no hooks into the button.
#include "tests/button/ButtonDriver.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A window with a text box and two buttons side by side.
class TwoButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&form);
        text = new QLineEdit;
        a = new VistaButton;
        b = new VistaButton;
        for (VistaButton* button : {a, b}) {
            button->InitProperties(button == a ? "cmdA" : "cmdB");
            button->setFixedSize(81, 33);
        }
        layout->addWidget(text);
        layout->addWidget(a);
        layout->addWidget(b);
        form.move(100, 100);
        form.show();
        activate();
        // The pointer rests away from both buttons.
        pointTo(text, QPoint(5, 5));
    }
    void activate()
    {
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    static void deactivate() { QApplication::setActiveWindow(nullptr); }
    static QPoint centre(QWidget* w) { return w->rect().center(); }
    // Moves the pointer itself (the buttons ask where it is) and lets the
    // widget under it see the movement.
    static void pointTo(QWidget* w, QPoint at)
    {
        QCursor::setPos(w->mapToGlobal(at));
        QTest::mouseMove(w, at);
    }
    int focusLooks() const
    {
        return int(a->CurrentState() == VistaButton::Focused) + int(b->CurrentState() == VistaButton::Focused);
    }

    QWidget form;
    QLineEdit* text = nullptr;
    VistaButton* a = nullptr;
    VistaButton* b = nullptr;
};

}  // namespace

TEST_F(TwoButtons, TabbingMovesTheOneFocusLook)
{
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(a->CurrentState(), VistaButton::Focused);
    EXPECT_TRUE(a->HasFocus());
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(a->CurrentState(), VistaButton::Normal);
    EXPECT_FALSE(a->HasFocus());
    EXPECT_EQ(b->CurrentState(), VistaButton::Focused);
    EXPECT_EQ(focusLooks(), 1);
}

// Focus that moves while the window is inactive (the click that activates it
// lands on another control) still takes the look away from the old owner.
struct InactiveMoveCase {
    const char* name;
    bool toButton;  // else to the text box
};

inline void PrintTo(const InactiveMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusMovedWhileInactive : public TwoButtons, public ::testing::WithParamInterface<InactiveMoveCase> {};

TEST_P(FocusMovedWhileInactive, LeavesNoStaleFocusLook)
{
    a->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(a->CurrentState(), VistaButton::Focused);

    deactivate();
    // Another application holds the keyboard: the button keeps its look.
    EXPECT_EQ(a->CurrentState(), VistaButton::Focused);
    if (GetParam().toButton)
        b->setFocus(Qt::MouseFocusReason);
    else
        text->setFocus(Qt::MouseFocusReason);
    activate();

    EXPECT_FALSE(a->HasFocus());
    EXPECT_EQ(a->CurrentState(), VistaButton::Normal);
    EXPECT_EQ(b->HasFocus(), GetParam().toButton);
    EXPECT_EQ(b->CurrentState(), GetParam().toButton ? VistaButton::Focused : VistaButton::Normal);
    EXPECT_LE(focusLooks(), 1);
}

INSTANTIATE_TEST_SUITE_P(Target, FocusMovedWhileInactive,
                         ::testing::Values(InactiveMoveCase{"OtherButton", true}, InactiveMoveCase{"TextBox", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ~QWidget takes the focus from a focused button, and Qt tells every watcher
// of the application's focus: by then the button is only a QWidget, and none
// of its own slots may run (the undefined-behaviour sanitizer's stage checks
// the type of every object a slot runs on). The others go on as before.
TEST_F(TwoButtons, DestroyingTheFocusedButtonLeavesTheOthersWorking)
{
    a->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), a);
    const QWidget* const gone = a;
    delete a;
    a = nullptr;
    EXPECT_NE(QApplication::focusWidget(), gone);
    b->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b->CurrentState(), VistaButton::Focused);
    text->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b->CurrentState(), VistaButton::Normal);
    EXPECT_FALSE(b->HasFocus());
}

TEST_F(TwoButtons, ReactivatingKeepsTheFocusLookOnItsOwner)
{
    a->setFocus(Qt::TabFocusReason);
    deactivate();
    activate();
    EXPECT_TRUE(a->HasFocus());
    EXPECT_EQ(a->CurrentState(), VistaButton::Focused);
    EXPECT_EQ(b->CurrentState(), VistaButton::Normal);
}

// Space held on a button whose release goes elsewhere: the press ends when
// the focus leaves, so a later hover shows Hovered, not Pressed.
struct SpaceLostCase {
    const char* name;
    bool clickOtherButton;  // else the window is deactivated and activated again
};

inline void PrintTo(const SpaceLostCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpaceReleasedElsewhere : public TwoButtons, public ::testing::WithParamInterface<SpaceLostCase> {};

TEST_P(SpaceReleasedElsewhere, EndsThePress)
{
    a->setFocus(Qt::TabFocusReason);
    QTest::keyPress(a, Qt::Key_Space);
    ASSERT_EQ(a->CurrentState(), VistaButton::Pressed);
    ASSERT_TRUE(a->IsPressed());

    if (GetParam().clickOtherButton) {
        QTest::mouseClick(b, Qt::LeftButton, {}, centre(b));
        QTest::keyRelease(b, Qt::Key_Space);
    } else {
        deactivate();
        activate();
    }

    EXPECT_FALSE(a->IsPressed());
    EXPECT_NE(a->CurrentState(), VistaButton::Pressed);
    pointTo(a, centre(a));
    EXPECT_EQ(a->CurrentState(), VistaButton::Hovered);
}

INSTANTIATE_TEST_SUITE_P(Where, SpaceReleasedElsewhere,
                         ::testing::Values(SpaceLostCase{"ClickOnAnotherButton", true},
                                           SpaceLostCase{"WindowDeactivated", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoButtons, APointerPressSurvivesTheFocusLeaving)
{
    QTest::mousePress(a, Qt::LeftButton, {}, centre(a));
    ASSERT_TRUE(a->IsPressed());
    text->setFocus(Qt::OtherFocusReason);  // the keyboard goes elsewhere while the button is held
    EXPECT_TRUE(a->IsPressed());
    QTest::mouseRelease(a, Qt::LeftButton, {}, centre(a));
    EXPECT_FALSE(a->IsPressed());
}

// A release counts as on the button exactly where a click does: the four cut
// corners are outside.
struct ReleaseCase {
    const char* name;
    QPoint at;
    bool inside;
};

inline void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReleaseAt : public TwoButtons, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseAt, GivesHoveredOnlyInsideTheShape)
{
    int clicks = 0;
    QObject::connect(a, &VistaButton::Click, [&] { ++clicks; });
    QTest::mousePress(a, Qt::LeftButton, {}, centre(a));
    // Sent as the held pointer's release: QTest reads a widget's own (0, 0)
    // as "the centre".
    const QPointF at(GetParam().at);
    QMouseEvent release(QEvent::MouseButtonRelease, at, a->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(a, &release);

    EXPECT_EQ(clicks, GetParam().inside ? 1 : 0);
    // Pressing gave the button the focus; a release outside shows that.
    EXPECT_EQ(a->CurrentState(), GetParam().inside ? VistaButton::Hovered : VistaButton::Focused);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ReleaseAt,
    ::testing::Values(ReleaseCase{"Centre", {40, 16}, true}, ReleaseCase{"TopEdgeNextToCorner", {1, 0}, true},
                      ReleaseCase{"TopLeftCorner", {0, 0}, false}, ReleaseCase{"TopRightCorner", {80, 0}, false},
                      ReleaseCase{"BottomLeftCorner", {0, 32}, false},
                      ReleaseCase{"BottomRightCorner", {80, 32}, false}, ReleaseCase{"Beyond", {90, 16}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Entering hovers with one 10 ms timer; leaving ends it once, back to the
// look the focus gives.
class HoverWithFocus : public TwoButtons, public ::testing::WithParamInterface<bool> {};

TEST_P(HoverWithFocus, FollowsThePointerAndEndsWhenItLeaves)
{
    const bool focused = GetParam();
    if (focused)
        a->setFocus(Qt::TabFocusReason);
    int ins = 0, outs = 0;
    QObject::connect(a, &VistaButton::MouseIn, [&] { ++ins; });
    QObject::connect(a, &VistaButton::MouseOut, [&] { ++outs; });

    pointTo(a, centre(a));
    EXPECT_EQ(a->CurrentState(), VistaButton::Hovered);
    QTimer* const timer = ButtonDriver::hover(*a);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10);
    pointTo(a, centre(a) + QPoint(10, 2));
    EXPECT_EQ(ins, 2);
    QTest::qWait(30);  // ticks while the pointer stays over change nothing
    EXPECT_EQ(ButtonDriver::hover(*a), timer);
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(a->CurrentState(), VistaButton::Hovered);

    pointTo(text, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outs == 1; }, 1000));
    EXPECT_EQ(a->CurrentState(), focused ? VistaButton::Focused : VistaButton::Normal);
    EXPECT_EQ(ButtonDriver::hover(*a), nullptr);
    QTest::qWait(30);  // further ticks would show here
    EXPECT_EQ(outs, 1);
}

INSTANTIATE_TEST_SUITE_P(Focus, HoverWithFocus, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Focused" : "NotFocused"); });

// Focus changes the look only while the pointer is away from the button.
struct FocusLookCase {
    const char* name;
    bool pointerOver;
    VistaButton::ButtonState afterGaining, afterLosing;
};

inline void PrintTo(const FocusLookCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusLook : public TwoButtons, public ::testing::WithParamInterface<FocusLookCase> {};

TEST_P(FocusLook, DependsOnWhereThePointerIs)
{
    if (GetParam().pointerOver)
        pointTo(a, centre(a));
    a->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(a->HasFocus());
    EXPECT_EQ(a->CurrentState(), GetParam().afterGaining);
    text->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(a->HasFocus());
    EXPECT_EQ(a->CurrentState(), GetParam().afterLosing);
}

INSTANTIATE_TEST_SUITE_P(Pointer, FocusLook,
                         ::testing::Values(FocusLookCase{"Away", false, VistaButton::Focused, VistaButton::Normal},
                                           FocusLookCase{"Over", true, VistaButton::Hovered, VistaButton::Hovered}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's key codes, as KeyDown reports them.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
};

inline void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyCodes : public TwoButtons, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCodes, AreTheHostsCodes)
{
    a->setFocus(Qt::TabFocusReason);
    QList<int> downs, ups;
    QObject::connect(a, &VistaButton::KeyDown, [&](int& code, int&) { downs << code; });
    QObject::connect(a, &VistaButton::KeyUp, [&](int& code, int&) { ups << code; });
    QTest::keyClick(a, GetParam().key, GetParam().modifiers);
    // A Shift press and release come around a shifted key.
    if (GetParam().modifiers & Qt::ShiftModifier) {
        downs.removeAll(16);
        ups.removeAll(16);
    }
    EXPECT_EQ(downs, QList<int>{GetParam().code});
    EXPECT_EQ(ups, QList<int>{GetParam().code});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodes,
    ::testing::Values(KeyCase{"Period", Qt::Key_Period, {}, 190}, KeyCase{"Minus", Qt::Key_Minus, {}, 189},
                      KeyCase{"Comma", Qt::Key_Comma, {}, 188}, KeyCase{"Equal", Qt::Key_Equal, {}, 187},
                      KeyCase{"Slash", Qt::Key_Slash, {}, 191}, KeyCase{"Semicolon", Qt::Key_Semicolon, {}, 186},
                      KeyCase{"Apostrophe", Qt::Key_Apostrophe, {}, 222},
                      KeyCase{"ShiftedPeriod", Qt::Key_Greater, Qt::ShiftModifier, 190},
                      KeyCase{"ShiftedOne", Qt::Key_Exclam, Qt::ShiftModifier, 49},
                      KeyCase{"Delete", Qt::Key_Delete, {}, 46}, KeyCase{"Insert", Qt::Key_Insert, {}, 45},
                      KeyCase{"LetterA", Qt::Key_A, {}, 65}, KeyCase{"Digit7", Qt::Key_7, {}, 55},
                      KeyCase{"F5", Qt::Key_F5, {}, 116}, KeyCase{"KeypadDigit5", Qt::Key_5, Qt::KeypadModifier, 101},
                      KeyCase{"KeypadPoint", Qt::Key_Period, Qt::KeypadModifier, 110},
                      KeyCase{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, 109},
                      KeyCase{"NoHostCode", Qt::Key_Eacute, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });
