/*
 * Checks that the colours of OleColor and its classic palette do not follow the desktop's, and
 * that a TextBox puts a green or red ground into words for accessibility. DarkApplicationPalette
 * replaces the application-wide palette for one scope, and the tests compare colours from before
 * the swap with those read during it. The RGB test fixes the byte order of packed values.
 */
#include "platform/controls/TextBox.h"
#include "platform/services/OleColor.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Text roles turn nearly white and the rest nearly black, so a colour taken from this palette
// lands on the wrong side of the lightness check below.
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
    // The initializer runs before the body, so the old palette is saved before it is replaced.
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
        // The block bounds the dark palette: the old one is back before the expectations run.
        DarkApplicationPalette dark;
        during = OleColor::toQColor(c.value);
    }
    EXPECT_EQ(during, before) << c.label;
    // Lightness runs from 0 to 255, so 128 splits it in half.
    EXPECT_EQ(during.lightness() < 128, c.dark) << c.label;
    EXPECT_EQ(OleColor::classicPalette().color(QPalette::Active, QPalette::WindowText),
              OleColor::toQColor(OleColor::WindowText));
}

// The last row has the system colour bit set but an index, 255, outside the table; it must still
// give a light colour.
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
    // The low byte 0x80 is red, 128; the two bytes above it are green and blue, 255 each.
    EXPECT_EQ(OleColor::toQColor(0x00FFFF80), QColor(128, 255, 255));
}

TEST(ClassicPalette, ShieldsEveryRoleOfAWindowAndItsChildrenFromTheDesktop)
{
    QWidget window;
    window.setPalette(OleColor::classicPalette());
    // The child gets no palette of its own and inherits the window's. A role left unset there
    // would be filled in from the application palette.
    QWidget child(&window);
    const QPalette expected = OleColor::classicPalette();
    DarkApplicationPalette dark;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const auto r = QPalette::ColorRole(role);
            EXPECT_EQ(window.palette().color(group, r), expected.color(group, r)) << role << " " << group;
            EXPECT_EQ(child.palette().color(group, r), expected.color(group, r)) << role << " " << group;
        }
}

TEST(TextBoxVerdict, GreenAndRedAreToldInWords)
{
    struct Case {
        std::uint32_t color;
        const char* description;
    };
    const Case table[] = {{OleColor::Green, "matches"},
                          {OleColor::Red, "does not match"},
                          {OleColor::ButtonFace, ""},
                          {OleColor::White, ""},
                          {OleColor::fromRgb(0, 254, 0), ""}};
    // One box serves the whole table, so the neutral rows also show that an earlier description is
    // cleared. Green 254 shows that the match is exact.
    TextBox box;
    for (const Case& c : table) {
        box.setBackColor(c.color);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.description)) << std::hex << c.color;
    }
}
