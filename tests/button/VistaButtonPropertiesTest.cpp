/*
 * Checks how VistaButton's properties are stored, loaded and assigned, and what an assignment does
 * to the look and the redraw count. Values reach a button by three routes with different results:
 * InitProperties fills a new instance, ReadProperties loads a PropertyBag with its own defaults
 * for absent keys, and the setters may limit a value and redraw. The redraw checks compare
 * renderCounts() before and after a call, so earlier drawing does not matter. Look checks go
 * through CurrentState(), which follows the enabled flag after a load or an assignment.
 */
#include "common/HostError.h"
#include "platform/forms/PropertyBag.h"
#include "tests/button/ButtonDriver.h"

#include <QFont>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Order matters: the list is compared element by element with bag.keys(), so a new property
// belongs at the position where WriteProperties stores it.
const QStringList kKeys = {"Caption",   "ForeColor", "Font",         "Picture",   "Pictures",     "UseMaskColor",
                           "MaskColor", "Enabled",   "NoBackground", "BackColor", "PictureOffset"};

QImage strip(int w, int h, QRgb color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

}  // namespace

TEST(VistaButtonProperties, WriteThenReadRestoresAllEleven)
{
    VistaButton original;
    original.InitProperties("cmdOriginal");
    QFont font("DejaVu Sans");
    font.setPointSize(11);
    font.setBold(true);
    original.setCaption("E&xit");
    original.setForeColor(0x00123456);
    original.setFontProperty(font);
    original.setPicture(strip(32, 16, qRgb(200, 0, 0)));
    original.setPictures(2);
    // UseMaskColor, Enabled and BackColor get the same values here that ReadProperties gives for
    // absent keys. For these three the key list check, not the value check after loading, shows
    // that they were written.
    original.setUseMaskColor(false);
    original.setMaskColor(0x00FF00FF);
    original.setEnabledFlag(false);
    original.setNoBackground(true);
    original.setBackColor(0x8000000F);
    original.setPictureOffset(1);

    PropertyBag bag;
    original.WriteProperties(bag);
    EXPECT_EQ(bag.keys(), kKeys);

    VistaButton loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.Caption(), "E&xit");
    EXPECT_EQ(loaded.ForeColor(), 0x00123456u);
    EXPECT_EQ(loaded.Font().family(), "DejaVu Sans");
    EXPECT_EQ(loaded.Font().pointSize(), 11);
    EXPECT_TRUE(loaded.Font().bold());
    EXPECT_EQ(loaded.Picture(), original.Picture());
    EXPECT_EQ(loaded.Pictures(), 2);
    EXPECT_FALSE(loaded.UseMaskColor());
    EXPECT_EQ(loaded.MaskColor(), 0x00FF00FFu);
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_TRUE(loaded.NoBackground());
    EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
    EXPECT_EQ(loaded.PictureOffset(), 1);
    // The look is not among the stored keys; loading derives it from the Enabled value of false.
    EXPECT_EQ(loaded.CurrentState(), VistaButton::Disabled);
}

TEST(VistaButtonProperties, WritingAgainKeepsEveryKeyEvenAtItsDefault)
{
    // InitProperties is not called, so WriteProperties has to store a key even for a field nobody
    // has assigned.
    VistaButton b;  // all fields at their initial values
    PropertyBag bag;
    b.WriteProperties(bag);
    EXPECT_EQ(bag.keys(), kKeys);
}

TEST(VistaButtonProperties, MissingKeysGiveReadDefaults)
{
    VistaButton fresh;
    // Taken before loading, because a missing "Font" key leaves the button with the font it
    // already had rather than a fixed one.
    const QFont surfaceFont = fresh.Font();
    PropertyBag empty;
    fresh.ReadProperties(empty);
    EXPECT_EQ(fresh.Caption(), "");
    EXPECT_EQ(fresh.ForeColor(), 0u);
    EXPECT_EQ(fresh.Font(), surfaceFont);
    EXPECT_TRUE(fresh.Picture().isNull());
    EXPECT_EQ(fresh.Pictures(), 0);
    EXPECT_FALSE(fresh.UseMaskColor());
    EXPECT_EQ(fresh.MaskColor(), 0u);
    EXPECT_FALSE(fresh.Enabled());
    EXPECT_FALSE(fresh.NoBackground());
    EXPECT_EQ(fresh.BackColor(), 0x8000000Fu);  // not the white of a new instance
    EXPECT_EQ(fresh.PictureOffset(), 0);
    // A stored form without "Enabled" loads a disabled button.
    EXPECT_EQ(fresh.CurrentState(), VistaButton::Disabled);
}

// The keys are written in lower case but read under names such as "BackColor". If the lookup
// missed them, the read defaults would show up instead: an empty caption, a disabled button and
// 0x8000000F as the back colour.
TEST(VistaButtonProperties, KeysMatchWithoutLetterCase)
{
    PropertyBag bag;
    bag.WriteProperty("caption", QString("Browse..."));
    bag.WriteProperty("enabled", true);
    bag.WriteProperty("backcolor", qint64(0x00FFFFFF));
    VistaButton b;
    b.ReadProperties(bag);
    EXPECT_EQ(b.Caption(), "Browse...");
    EXPECT_TRUE(b.Enabled());
    EXPECT_EQ(b.BackColor(), 0x00FFFFFFu);
    EXPECT_EQ(b.CurrentState(), VistaButton::Normal);
}

// Loading bypasses the limit that setPictures applies: a stored 3 or 0 comes back unchanged, while
// assigning the same numbers would give 2 or 1.
TEST(VistaButtonProperties, StoredPicturesAreTakenAsStored)
{
    for (int stored : {3, 0, 1, 2}) {
        PropertyBag bag;
        bag.WriteProperty("Pictures", stored);
        VistaButton b;
        b.ReadProperties(bag);
        EXPECT_EQ(b.Pictures(), stored) << stored;
    }
}

TEST(VistaButtonProperties, AssignedPicturesAreLimitedToOneOrTwo)
{
    const struct {
        int assigned;
        int stored;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
    // One button serves all the cases, so an assignment must replace the previous count whatever
    // it was; 100 after 3 still ends at 2.
    VistaButton b;
    for (const auto& c : cases) {
        b.setPictures(c.assigned);
        EXPECT_EQ(b.Pictures(), c.stored) << c.assigned;
    }
}

TEST(VistaButtonProperties, UnreadableValueRaisesTypeMismatch)
{
    PropertyBag bag;
    // The key is present but its text cannot become a number, so the read default does not apply
    // and loading must raise an error instead.
    bag.WriteProperty("Pictures", QString("many"));
    VistaButton b;
    try {
        b.ReadProperties(bag);
        // Reached only if ReadProperties returns normally. An exception of another type is not
        // caught below and also fails the test.
        FAIL() << "no error raised";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, 13);
    }
}

TEST(VistaButtonProperties, NewInstanceValues)
{
    VistaButton b;
    // Read after construction, so that the difference at the end covers InitProperties alone.
    const int before = b.renderCounts().redraws;
    b.InitProperties("VistaButton1");
    EXPECT_EQ(b.Caption(), "VistaButton1");
    EXPECT_EQ(b.ForeColor(), 0u);
    EXPECT_EQ(b.Font().family(), "Arial");
    EXPECT_TRUE(b.Picture().isNull());
    EXPECT_EQ(b.Pictures(), 2);
    EXPECT_TRUE(b.UseMaskColor());
    // 65280 is 0x00FF00, pure green.
    EXPECT_EQ(b.MaskColor(), 65280u);
    EXPECT_TRUE(b.Enabled());
    EXPECT_FALSE(b.NoBackground());
    EXPECT_EQ(b.BackColor(), 0x00FFFFFFu);
    EXPECT_EQ(b.PictureOffset(), 0);
    EXPECT_EQ(b.CurrentState(), VistaButton::Normal);
    // Only the UseMaskColor assignment draws; the resize that follows shows the rest.
    EXPECT_EQ(b.renderCounts().redraws - before, 1);
}

TEST(VistaButtonProperties, EveryAssignmentRedrawsEvenWithTheSameValue)
{
    VistaButton b;
    b.InitProperties("cmd");
    const struct {
        const char* name;
        // Reads the current value and assigns it straight back, so a setter that skipped unchanged
        // values would give 0 redraws and fail. The last row is the exception: it really changes
        // the offset, and still expects no redraw.
        std::function<void(VistaButton&)> assignSame;
        int redraws;
    } cases[] = {
        {"BackColor", [](VistaButton& x) { x.setBackColor(x.BackColor()); }, 1},
        {"NoBackground", [](VistaButton& x) { x.setNoBackground(x.NoBackground()); }, 1},
        {"Enabled", [](VistaButton& x) { x.setEnabledFlag(x.Enabled()); }, 1},
        {"MaskColor", [](VistaButton& x) { x.setMaskColor(x.MaskColor()); }, 1},
        {"UseMaskColor", [](VistaButton& x) { x.setUseMaskColor(x.UseMaskColor()); }, 1},
        {"Pictures", [](VistaButton& x) { x.setPictures(x.Pictures()); }, 1},
        {"Picture", [](VistaButton& x) { x.setPicture(x.Picture()); }, 1},
        {"Font", [](VistaButton& x) { x.setFontProperty(x.Font()); }, 1},
        {"ForeColor", [](VistaButton& x) { x.setForeColor(x.ForeColor()); }, 1},
        {"Caption", [](VistaButton& x) { x.setCaption(x.Caption()); }, 1},
        {"PictureOffset", [](VistaButton& x) { x.setPictureOffset(x.PictureOffset()); }, 0},
        {"PictureOffset changed", [](VistaButton& x) { x.setPictureOffset(x.PictureOffset() + 3); }, 0},
    };
    for (const auto& c : cases) {
        // Read again for each case because the button is shared and its counter keeps growing.
        const int before = b.renderCounts().redraws;
        c.assignSame(b);
        EXPECT_EQ(b.renderCounts().redraws - before, c.redraws) << c.name;
    }
}

TEST(VistaButtonProperties, EnabledAssignmentResetsTheLook)
{
    const struct {
        VistaButton::ButtonState before;
        bool enabled;
        VistaButton::ButtonState after;
    } cases[] = {
        {VistaButton::Hovered, true, VistaButton::Normal},    {VistaButton::Focused, true, VistaButton::Normal},
        {VistaButton::Pressed, true, VistaButton::Normal},    {VistaButton::Disabled, true, VistaButton::Normal},
        {VistaButton::Hovered, false, VistaButton::Disabled}, {VistaButton::Normal, false, VistaButton::Disabled},
    };
    for (const auto& c : cases) {
        // A fresh button per case keeps the disabled flag of one row from reaching the next.
        VistaButton b;
        b.InitProperties("cmd");
        ButtonDriver::showLook(b, c.before);
        // Stops here if the starting look was not reached; otherwise a row that ends in Normal
        // could pass without the setter having done anything.
        ASSERT_EQ(b.CurrentState(), c.before);
        b.setEnabledFlag(c.enabled);
        EXPECT_EQ(b.CurrentState(), c.after) << int(c.before) << " " << c.enabled;
    }
}

TEST(VistaButtonProperties, HwndIsTheWidget)
{
    VistaButton b;
    // The cast gives the address of the QWidget base, so both sides are compared as the same
    // pointer type.
    EXPECT_EQ(b.hwnd(), static_cast<QWidget*>(&b));
}
