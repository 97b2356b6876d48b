/*
 * Checks that system colours come out the same under a dark application palette, and that a text
 * box passes on just the words given with its colour. The colour tests read a value or palette
 * first, then install the dark palette through a scoped object and compare again; that object puts
 * the old palette back when it leaves scope, so the application-wide change does not reach later
 * tests.
 */
#include "platform/controls/TextBox.h"
#include "platform/services/OleColor.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Text roles get a near-white and all others a near-black, the reverse of what the colour cases
// expect, so a colour taken from the desktop shows up as a flipped lightness.
QPalette darkPalette()
{
    QPalette dark;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const bool text = role == QPalette::WindowText || role == QPalette::Text || role == QPalette::ButtonText ||
                              role == QPalette::ToolTipText || role == QPalette::HighlightedText;
            dark.setColor(group, QPalette::ColorRole(role), text ? QColor(235, 235, 235) : QColor(25, 25, 30));
        }
    return dark;
}

// Swaps in a dark application palette for one test.
class DarkApplicationPalette {
public:
    // The current palette has to be saved in the initializer, before the body replaces it;
    // otherwise the destructor would restore the dark one.
    DarkApplicationPalette() : saved_(QApplication::palette()) { QApplication::setPalette(darkPalette()); }
    ~DarkApplicationPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

struct SystemColorCase {
    const char* label;
    std::uint32_t value;
    bool dark;  // a text colour, as opposed to a ground
};

class SystemColors : public ::testing::TestWithParam<SystemColorCase> {};

}  // namespace

TEST_P(SystemColors, IgnoreTheDesktopPalette)
{
    const SystemColorCase& c = GetParam();
    const QColor before = OleColor::toQColor(c.value);
    QColor during;
    {
        DarkApplicationPalette dark;
        during = OleColor::toQColor(c.value);
    }
    EXPECT_EQ(during, before) << c.label;
    // Equality alone would also hold for a wrong constant, so the lightness is checked too: a
    // ground must be 128 or more, a text colour below it.
    EXPECT_EQ(during.lightness() < 128, c.dark) << c.label;
    EXPECT_EQ(OleColor::classicPalette().color(QPalette::Active, QPalette::WindowText),
              OleColor::toQColor(OleColor::WindowText));
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SystemColors,
                         ::testing::Values(SystemColorCase{"Window", OleColor::Window, false},
                                           SystemColorCase{"WindowText", OleColor::WindowText, true},
                                           SystemColorCase{"ButtonFace", OleColor::ButtonFace, false},
                                           SystemColorCase{"ButtonText", OleColor::ButtonText, true},
                                           SystemColorCase{"GrayText", OleColor::GrayText, true},
                                           SystemColorCase{"OutOfTable", 0x800000FFu, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SystemColorsPlain, RgbValuesAreReadRedFirst)
{
    EXPECT_EQ(OleColor::toQColor(OleColor::fromRgb(63, 72, 204)), QColor(63, 72, 204));
    // Red is the lowest byte: 0x80 gives 128, and the two 0xFF bytes above it give green and blue
    // 255.
    EXPECT_EQ(OleColor::toQColor(0x00FFFF80), QColor(128, 255, 255));
}

TEST(ClassicPalette, ShieldsEveryRoleOfAWindowAndItsChildrenFromTheDesktop)
{
    QWidget window;
    window.setPalette(OleColor::classicPalette());
    QWidget child(&window);
    const QPalette expected = OleColor::classicPalette();
    // Installed while both widgets exist, because Qt then passes the new palette to them: a role
    // the window's own palette left unset would turn dark here.
    DarkApplicationPalette dark;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const auto r = QPalette::ColorRole(role);
            EXPECT_EQ(window.palette().color(group, r), expected.color(group, r)) << role << " " << group;
            EXPECT_EQ(child.palette().color(group, r), expected.color(group, r)) << role << " " << group;
        }
}

// The box tells screen readers the words its colour came with, and nothing
// of its own: what a green or a red box means is the program's to say.
TEST(TextBoxVerdict, TheWordsGivenWithAColourAreToldAndNothingElse)
{
    struct Case {
        std::uint32_t color;
        const char* words;
    };
    // One box takes the rows in order, so the first row with empty words also proves that the
    // words of the row before it are cleared.
    const Case table[] = {{OleColor::Green, "matches"},
                          {OleColor::Red, "SHA-256 does not match"},
                          {OleColor::ButtonFace, "Verifying SHA-256 ..."},
                          {OleColor::Green, ""},
                          {OleColor::Red, ""}};
    TextBox box;
    for (const Case& c : table) {
        box.setBackColor(c.color, QString::fromUtf8(c.words));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.words)) << std::hex << c.color;
        EXPECT_EQ(box.toolTip(), QString::fromUtf8(c.words));
        EXPECT_EQ(box.BackColor(), c.color);
    }
    // Words for screen readers only: no tooltip.
    box.setBackColorSpoken(OleColor::Red, QStringLiteral("does not match"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description),
              QStringLiteral("does not match"));
    EXPECT_EQ(box.toolTip(), QString());
    // A colour set without words must drop "does not match", or a stale verdict would still be
    // read out.
    box.setBackColor(OleColor::Green);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description), QString());
}
