/*
 * Tests clsShadow by attaching it to a real Form and examining the two layered windows it draws,
 * one along the right edge and one along the bottom. A typical test calls attachAndShow(), then
 * sends a message, writes a property or changes the fake display, and checks the strips' geometry,
 * images, visibility and update counts. formAt() reports chosen frames, so many expected
 * rectangles follow from fixed numbers and not from the host's window frame. The fake display and
 * the report collector are fixture members, in place before the form is made and until after it is
 * gone.
 */
#include "platform/forms/Form.h"
#include "platform/messages/LayeredWindow.h"
#include "platform/services/SysColor.h"
#include "shadow/clsShadow.h"
#include "tests/shadow/ShadowFakes.h"
#include "tests/shadow/ShadowTestAccess.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Colours use the Windows order 0x00BBGGRR, so blue is the high byte here, while px() builds image
// pixels with red above blue.
constexpr std::uint32_t kBlue = 0x00FF0000;

// Packs 0xAARRGGBB, as a 32-bit ARGB QImage holds it: px(36, 0, 0, 36) is 0x24000024. The
// components must already be multiplied by alpha.
std::uint32_t px(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// Pixel (j, r) of a strip's image, r counted from the bottom row.
std::uint32_t stripPixel(const QImage& image, int j, int r)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(image.height() - 1 - r))[j];
}
int stripAlpha(const QImage& image, int j, int r)
{
    return int(stripPixel(image, j, r) >> 24);
}

// A 400 x 300 form at (100, 50) on a display that can show the shadow.
class ShadowOnForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new Form;
        form->setGeometry(100, 50, 400, 300);
    }
    // The shadow ends while its form is still alive. If a test has deleted the form itself, the
    // QPointer is null and the delete does nothing.
    void TearDown() override
    {
        shadow.reset();
        delete form.data();
    }

    // Leaves the shadow at depth 7 and transparency 140, which the expected values rely on. A
    // failed ASSERT returns from this helper only, not from the calling test.
    void attachAndShow(std::uint32_t color = kBlue)
    {
        shadow = std::make_unique<clsShadow>();
        ASSERT_TRUE(shadow->Shadow(form));
        shadow->setColor(color);
        form->show();
        // The form's outer frame as the window system then reports it.
        formAt(100, 50, 400, 300);
    }
    // Looked up at each call, because support changes destroy and recreate the strips; a pointer
    // kept across one would dangle.
    LayeredWindow* right() const { return layeredWindowFromHandle(shadowState(*shadow).rightStrip()); }
    LayeredWindow* bottom() const { return layeredWindowFromHandle(shadowState(*shadow).bottomStrip()); }
    // Sends the form's position as the window system would after a change.
    void formAt(int x, int y, int cx, int cy, std::uint32_t flags = 0)
    {
        // The struct can live on the stack because SendMessage returns only after the message is
        // handled. The form's own move or resize is not called, so its real geometry can differ
        // from the one reported.
        WINDOWPOS pos{std::int32_t(form->hWnd()), 0, x, y, cx, cy, flags};
        WindowHandles::SendMessage(form->hWnd(), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }

    ScopedDisplay display;
    ScopedReports reports;
    QPointer<Form> form;
    std::unique_ptr<clsShadow> shadow;
};

// Before Shadow() is called there are property values but no strips, and the strip handle reads 0.
TEST(ShadowDefaults, NewObjectHoldsTheDefaults)
{
    ScopedDisplay display;
    clsShadow s;
    EXPECT_EQ(s.Color(), 0u);
    EXPECT_EQ(s.Depth(), 7);
    EXPECT_EQ(s.Transparency(), 140);
    EXPECT_FALSE(shadowState(s).isShown());
    EXPECT_EQ(shadowState(s).rightStrip(), 0u);
}

struct SupportCase {
    const char* name;
    bool alpha;
    int bpp;
    bool supported;
};

class ShadowSupport : public ShadowOnForm, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(ShadowSupport, AttachesOnlyWherePerPixelAlphaAndSixteenBitsAreAvailable)
{
    display.fake->alpha = GetParam().alpha;
    display.fake->bpp = GetParam().bpp;
    clsShadow s;
    EXPECT_EQ(s.Shadow(form), GetParam().supported);
    EXPECT_EQ(shadowState(s).isSupported(), GetParam().supported);
    // The form is still hidden here: attaching creates the strips, showing the form is not needed
    // for it.
    EXPECT_EQ(shadowState(s).rightStrip() != 0, GetParam().supported);
    EXPECT_EQ(shadowState(s).bottomStrip() != 0, GetParam().supported);
    // Property writes are stored either way.
    s.setDepth(9);
    s.setTransparency(200);
    EXPECT_EQ(s.Depth(), 9);
    EXPECT_EQ(s.Transparency(), 200);
    EXPECT_TRUE(reports.reports.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowSupport,
                         ::testing::Values(SupportCase{"NoPerPixelAlpha", false, 32, false},
                                           SupportCase{"EightBits", true, 8, false},
                                           SupportCase{"FifteenBits", true, 15, false},
                                           SupportCase{"SixteenBits", true, 16, true},
                                           SupportCase{"ThirtyTwoBits", true, 32, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowOnForm, ShowingTheFormPlacesRendersAndShowsBothStrips)
{
    attachAndShow();
    ASSERT_NE(right(), nullptr);
    ASSERT_NE(bottom(), nullptr);
    EXPECT_TRUE(shadowState(*shadow).isShown());
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
    // Depth 7 sets the shadow off down and right. The right strip starts at x = 100 + 400 = 500
    // and y = 50 + 7 = 57. The bottom one starts at 100 + 7 = 107 and is 400 - 7 = 393 wide, so it
    // ends at 500, where the right strip begins.
    EXPECT_EQ(right()->geometry(), QRect(500, 57, 7, 300));
    EXPECT_EQ(bottom()->geometry(), QRect(107, 350, 393, 7));
    EXPECT_EQ(right()->image().size(), QSize(7, 300));
    EXPECT_EQ(bottom()->image().size(), QSize(393, 7));
    EXPECT_EQ(right()->image().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(right()->constantAlpha(), 140);
}

TEST_F(ShadowOnForm, StripsNeverTakeFocusNorClicksAndStayOutOfTheTaskBar)
{
    attachAndShow();
    // Having the form as parent ties each strip's lifetime to it, while Qt::Tool still makes it a
    // window of its own, able to lie outside the form. Clicks pass through to what is below.
    for (LayeredWindow* strip : {right(), bottom()}) {
        EXPECT_EQ(strip->parentWidget(), form.data());
        EXPECT_EQ(strip->windowType(), Qt::Tool);
        EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(strip->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(strip->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_NE(QApplication::activeWindow(), right());
}

TEST(ShadowPixel, WorkedValues)
{
    struct Case {
        std::uint32_t color;
        int a;
        std::uint32_t expected;
    };
    // The expected bytes are colour x a / 255 rounded to nearest: 128 x 109 / 255 = 54.7 gives 55,
    // where truncation would give 54. Alpha 0 clears the colour bytes too.
    const Case cases[] = {
        {kBlue, 36, px(36, 0, 0, 36)},
        {kBlue, 109, px(109, 0, 0, 109)},
        {kBlue, 218, px(218, 0, 0, 218)},
        {kBlue, 255, px(255, 0, 0, 255)},
        {0x808080, 109, px(55, 55, 55, 109)},
        {0x0000FF, 0, px(0, 0, 0, 0)},
        // Each component from its own byte of the colour: blue 64, green 96, red 128.
        {0x00406080, 200, px(50, 75, 100, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clsShadow::ShadePixel(c.color, c.a), c.expected) << std::hex << c.color << " a=" << std::dec << c.a;
}

TEST_F(ShadowOnForm, RightStripRampMatchesTheWorkedExample)
{
    attachAndShow();
    const QImage& img = right()->image();
    // Alpha rises by 255 / 7 per row and is truncated: row 3 gives 255 x 3 / 7 = 109.
    const int rowAlpha[] = {0, 36, 72, 109, 145, 182, 218};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(stripAlpha(img, 0, r), rowAlpha[r]) << "row " << r;
    // The top end uses the same steps but has no clear row: row 299 has 36 and row 294 has 218.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(stripAlpha(img, 0, 299 - k), rowAlpha[k + 1]) << "row " << 299 - k;
    EXPECT_EQ(stripAlpha(img, 0, 7), 255);
    EXPECT_EQ(stripAlpha(img, 0, 293), 255);
    // Blue 255 premultiplied by alpha a is (a, 0, 0, a).
    const std::uint32_t row150[] = {px(255, 0, 0, 255), px(218, 0, 0, 218), px(182, 0, 0, 182), px(145, 0, 0, 145),
                                    px(109, 0, 0, 109), px(72, 0, 0, 72),   px(36, 0, 0, 36)};
    // Row 150 lies between both end ramps, so only the column counts: column 2 gives 255 x 5 / 7 =
    // 182.
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(stripPixel(img, j, 150), row150[j]) << "column " << j;
    // The column next to the form reaches full alpha.
    EXPECT_EQ(stripPixel(img, 0, 150), px(255, 0, 0, 255));
}

TEST_F(ShadowOnForm, BottomStripRampMatchesTheWorkedExample)
{
    attachAndShow();
    const QImage& img = bottom()->image();
    const std::uint32_t column[] = {px(0, 0, 0, 0),     px(36, 0, 0, 36),   px(72, 0, 0, 72),  px(109, 0, 0, 109),
                                    px(145, 0, 0, 145), px(182, 0, 0, 182), px(218, 0, 0, 218)};
    // Column 7 is the first past the left fade and 392 the last of all. There is no fade at that
    // end, since the right strip carries the shadow on from there.
    for (int j : {7, 100, 392})
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(stripPixel(img, j, r), column[r]) << j << "," << r;
    // It fades in over its first 7 columns: column 3 has alpha 109 x r / 7.
    EXPECT_EQ(stripAlpha(img, 3, 6), 109 * 6 / 7);
    // Column 0 has the factor 0 / 7 and is clear in every row. Column 3 in the same row has 654 /
    // 7, truncated to 93.
    EXPECT_EQ(stripAlpha(img, 0, 6), 0);
    // The row next to the form stays at or below 218.
    int highest = 0;
    // Row 6 touches the form. It gets 255 x 6 / 7 = 218, one step short of the 255 that the right
    // strip reaches beside the form.
    for (int j = 0; j < img.width(); ++j)
        highest = std::max(highest, stripAlpha(img, j, 6));
    EXPECT_EQ(highest, 218);
}

TEST_F(ShadowOnForm, SystemColourIsResolvedAndWritingTheSameColourAgainRendersNothing)
{
    attachAndShow();
    // The high bit marks a system colour and the low byte is its index, 15. The property keeps the
    // resolved colour, so later writes must be resolved before they are compared with it.
    shadow->setColor(0x8000000F);
    EXPECT_EQ(shadow->Color(), GetSysColor(15));
    const int renders = right()->updateCount();
    shadow->setColor(0x8000000F);
    shadow->setColor(GetSysColor(15));
    EXPECT_EQ(right()->updateCount(), renders);
}

struct WriteCase {
    const char* name;
    std::function<void(clsShadow&)> sameValue;
    std::function<void(clsShadow&)> newValue;
};

class PropertyWrites : public ShadowOnForm, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PropertyWrites, RenderBothStripsOnlyWhenTheValueChanges)
{
    attachAndShow();
    // The baseline is taken here because showing the form has already rendered the strips.
    const int r0 = right()->updateCount(), b0 = bottom()->updateCount();
    GetParam().sameValue(*shadow);
    EXPECT_EQ(right()->updateCount(), r0);
    EXPECT_EQ(bottom()->updateCount(), b0);
    GetParam().newValue(*shadow);
    EXPECT_EQ(right()->updateCount(), r0 + 1);
    EXPECT_EQ(bottom()->updateCount(), b0 + 1);

    // While the form is hidden a new value is stored, not drawn.
    form->hide();
    const int r1 = right()->updateCount();
    shadow->setColor(0x00123456);
    shadow->setDepth(5);
    shadow->setTransparency(10);
    EXPECT_EQ(right()->updateCount(), r1);
}

// Each sameValue write must match the state after attachAndShow(): kBlue from its default
// argument, 7 and 140 from the object's own defaults. If one of those changes, its case has to
// change with it.
INSTANTIATE_TEST_SUITE_P(Cases, PropertyWrites,
                         ::testing::Values(WriteCase{"Color", [](clsShadow& s) { s.setColor(kBlue); },
                                                     [](clsShadow& s) { s.setColor(0x000000FF); }},
                                           WriteCase{"Depth", [](clsShadow& s) { s.setDepth(7); },
                                                     [](clsShadow& s) { s.setDepth(9); }},
                                           WriteCase{"Transparency", [](clsShadow& s) { s.setTransparency(140); },
                                                     [](clsShadow& s) { s.setTransparency(255); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowOnForm, TransparencyIsTheStripsConstantOpacity)
{
    attachAndShow();
    shadow->setTransparency(60);
    EXPECT_EQ(right()->constantAlpha(), 60);
    EXPECT_EQ(bottom()->constantAlpha(), 60);
    // The per-pixel image itself does not change with the opacity.
    EXPECT_EQ(stripPixel(right()->image(), 0, 150), px(255, 0, 0, 255));
}

TEST_F(ShadowOnForm, MovingTheFormMovesBothStripsWithoutRendering)
{
    attachAndShow();
    const int r0 = right()->updateCount(), b0 = bottom()->updateCount();
    formAt(200, 120, 400, 300);
    EXPECT_EQ(right()->geometry(), QRect(600, 127, 7, 300));
    EXPECT_EQ(bottom()->geometry(), QRect(207, 420, 393, 7));
    EXPECT_EQ(right()->updateCount(), r0);
    EXPECT_EQ(bottom()->updateCount(), b0);

    // Real moves of the window: the strips follow its outer frame.
    form->move(150, 90);
    // Counted only after one real move, because the real frame can be larger than the 400 x 300
    // reported before, and a change of size renders again.
    const int r1 = right()->updateCount(), b1 = bottom()->updateCount();
    form->move(170, 95);
    const QRect frame = form->frameGeometry();
    // QRect::right() and bottom() give the last pixel inside the rectangle, so + 1 is the first
    // one outside it.
    EXPECT_EQ(right()->geometry(), QRect(frame.right() + 1, frame.top() + 7, 7, frame.height()));
    EXPECT_EQ(bottom()->geometry(), QRect(frame.left() + 7, frame.bottom() + 1, frame.width() - 7, 7));
    EXPECT_EQ(right()->updateCount(), r1);
    EXPECT_EQ(bottom()->updateCount(), b1);
}

TEST_F(ShadowOnForm, ChangingOnlyTheHeightRendersOnlyTheRightStrip)
{
    attachAndShow();
    const int r0 = right()->updateCount(), b0 = bottom()->updateCount();
    // The height enters only the right strip's image size. The bottom image stays 393 x 7 and its
    // window just moves down to 50 + 320 = 370.
    formAt(100, 50, 400, 320);
    EXPECT_EQ(right()->updateCount(), r0 + 1);
    EXPECT_EQ(bottom()->updateCount(), b0);
    EXPECT_EQ(right()->geometry(), QRect(500, 57, 7, 320));
    EXPECT_EQ(bottom()->geometry(), QRect(107, 370, 393, 7));

    formAt(100, 50, 450, 320);
    EXPECT_EQ(right()->updateCount(), r0 + 1);
    EXPECT_EQ(bottom()->updateCount(), b0 + 1);
    EXPECT_EQ(bottom()->image().size(), QSize(443, 7));
}

TEST_F(ShadowOnForm, HidingTheFormHidesTheStripsWithoutMovingThemAndShowingBringsThemBack)
{
    attachAndShow();
    // The message carries a new position on purpose: if a hide were also taken as a move, the
    // right strip would go to (700, 307).
    formAt(300, 300, 400, 300, SWP_HIDEWINDOW);
    EXPECT_FALSE(shadowState(*shadow).isShown());
    EXPECT_FALSE(right()->isVisible());
    EXPECT_FALSE(bottom()->isVisible());
    EXPECT_EQ(right()->geometry(), QRect(500, 57, 7, 300));

    formAt(100, 50, 400, 300, SWP_SHOWWINDOW);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());

    // The real form's hide and show do the same.
    form->hide();
    EXPECT_FALSE(right()->isVisible());
    form->show();
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
}

TEST_F(ShadowOnForm, RestoringAVisibleFormShowsTheStrips)
{
    attachAndShow();
    // The strips are hidden by the message alone, without hide() on the form, so the form is still
    // visible when the size messages arrive. Of those, only SIZE_RESTORED brings the strips back.
    formAt(100, 50, 400, 300, SWP_HIDEWINDOW);
    WindowHandles::SendMessage(form->hWnd(), WM_SIZE, SIZE_MAXIMIZED, 0);
    EXPECT_FALSE(right()->isVisible());
    WindowHandles::SendMessage(form->hWnd(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
}

// rounded tells whether the strip's top-right corner is cut for this style. The cases require the
// name to match whatever its letter case.
struct StyleCase {
    const char* name;
    const char* style;
    bool rounded;
};

class CornerStyle : public ShadowOnForm, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(CornerStyle, LunaCutsTwelveCornerPixelsOtherStylesKeepTheRamp)
{
    display.fake->style = GetParam().style;
    attachAndShow();
    EXPECT_EQ(shadowState(*shadow).hasRoundedCorner(), GetParam().rounded);
    const QImage& img = right()->image();
    // (dx, dy) from the top-right corner, and the alpha the ramp gives there.
    const int corner[12][3] = {{1, 1, 5},  {2, 1, 10}, {3, 1, 15}, {4, 1, 20}, {5, 1, 25}, {1, 2, 10},
                               {2, 2, 20}, {3, 2, 30}, {1, 3, 15}, {2, 3, 31}, {1, 4, 20}, {1, 5, 26}};
    // The ramp takes the row's alpha times dx / 7, truncated, so it is not symmetric: (2, 3) gives
    // 109 x 2 / 7 = 31, but (3, 2) gives 72 x 3 / 7 = 30. From the top row down the cut takes 5,
    // 3, 2, 1 and 1 pixels.
    for (const auto& [dx, dy, a] : corner) {
        const std::uint32_t ramp = px(std::uint8_t(a), 0, 0, std::uint8_t(a));
        EXPECT_EQ(stripPixel(img, 7 - dx, 300 - dy), GetParam().rounded ? 0u : ramp) << dx << "," << dy;
    }
    // The pixel beside the staircase keeps its ramp either way.
    EXPECT_NE(stripPixel(img, 1, 298), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CornerStyle,
                         ::testing::Values(StyleCase{"Luna", "Luna", true}, StyleCase{"LowerCaseLuna", "luna", true},
                                           StyleCase{"OtherStyle", "Royale", false}, StyleCase{"NoStyle", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowOnForm, DisplayChangeBelowSixteenBitsDestroysTheStripsAndBackRecreatesThem)
{
    attachAndShow();
    // The old handles are saved because the shadow resets its own to 0, and without them the
    // windows' end could not be checked.
    const HWND oldRight = shadowState(*shadow).rightStrip(), oldBottom = shadowState(*shadow).bottomStrip();
    display.fake->bpp = 8;
    WindowHandles::SendMessage(form->hWnd(), WM_DISPLAYCHANGE, 8, 0);
    EXPECT_FALSE(shadowState(*shadow).isSupported());
    EXPECT_EQ(shadowState(*shadow).rightStrip(), 0u);
    EXPECT_EQ(shadowState(*shadow).bottomStrip(), 0u);
    EXPECT_FALSE(WindowHandles::IsWindow(oldRight));
    EXPECT_FALSE(WindowHandles::IsWindow(oldBottom));
    // Moving and property writes meanwhile do nothing and break nothing.
    formAt(150, 60, 400, 300);
    shadow->setColor(0x000000FF);

    display.fake->bpp = 32;
    WindowHandles::SendMessage(form->hWnd(), WM_DISPLAYCHANGE, 32, 0);
    ASSERT_NE(right(), nullptr);
    ASSERT_NE(bottom(), nullptr);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
    // The new strips use the position and colour given while there were none: 150 + 400 = 550, 60
    // + 7 = 67, and red, the low byte of 0x000000FF.
    EXPECT_EQ(right()->geometry(), QRect(550, 67, 7, 300));
    EXPECT_EQ(stripPixel(right()->image(), 0, 150), px(0, 0, 255, 255));
}

TEST_F(ShadowOnForm, AnObjectAttachedWithoutPerPixelAlphaShowsTheShadowOnceItBecomesPossible)
{
    display.fake->alpha = false;
    shadow = std::make_unique<clsShadow>();
    // False means no strips for now, not detached: the object still follows the form's messages,
    // which is how the later display change reaches it.
    EXPECT_FALSE(shadow->Shadow(form));
    shadow->setColor(kBlue);
    form->show();
    formAt(100, 50, 400, 300);
    EXPECT_EQ(shadowState(*shadow).rightStrip(), 0u);

    display.fake->alpha = true;
    WindowHandles::SendMessage(form->hWnd(), WM_DISPLAYCHANGE, 32, 0);
    ASSERT_NE(right(), nullptr);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
    EXPECT_EQ(right()->geometry(), QRect(500, 57, 7, 300));
    EXPECT_EQ(bottom()->geometry(), QRect(107, 350, 393, 7));

    // And goes again with it.
    display.fake->alpha = false;
    WindowHandles::SendMessage(form->hWnd(), WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(shadowState(*shadow).rightStrip(), 0u);
}

// Per-pixel alpha goes and comes back while the form is out of sight; the
// new strips must be drawn and shown when it is back, at the same size.
struct AwayCase {
    const char* name;
    void (*away)(QWidget*);
    void (*back)(QWidget*);
};

class SupportReturnsWhileAway : public ShadowOnForm, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(SupportReturnsWhileAway, StripsAreDrawnAndShownWhenTheFormIsBack)
{
    // Without a frame the offscreen screen keeps the outer size through
    // minimising and restoring, as a real window system does.
    form->setWindowFlag(Qt::FramelessWindowHint);
    attachAndShow();
    // The outer size must be equal before and after the absence, so that no size change can be
    // what causes the drawing.
    ASSERT_EQ(form->frameGeometry(), QRect(100, 50, 400, 300));
    GetParam().away(form);
    ASSERT_FALSE(WindowHandles::IsWindowVisible(form->hWnd()));
    display.fake->alpha = false;
    DisplayWatcher::instance().notify();
    ASSERT_EQ(shadowState(*shadow).rightStrip(), 0u);
    display.fake->alpha = true;
    DisplayWatcher::instance().notify();
    ASSERT_NE(right(), nullptr);
    EXPECT_FALSE(right()->isVisible());

    GetParam().back(form);
    ASSERT_TRUE(WindowHandles::IsWindowVisible(form->hWnd()));
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(shadowState(*shadow).isShown());
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
    // The recreated strips need drawing although the form has the size that was drawn last.
    // Rendering only on a changed size would leave them without an image.
    EXPECT_EQ(right()->image().size(), QSize(7, frame.height()));
    EXPECT_EQ(bottom()->image().size(), QSize(frame.width() - 7, 7));
    EXPECT_EQ(stripPixel(right()->image(), 0, 150), px(255, 0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(Cases, SupportReturnsWhileAway,
                         ::testing::Values(AwayCase{"Minimised", [](QWidget* w) { w->showMinimized(); },
                                                    [](QWidget* w) { w->showNormal(); }},
                                           AwayCase{"Hidden", [](QWidget* w) { w->hide(); },
                                                    [](QWidget* w) { w->show(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The support test runs again on a theme change; an answer that changed there
// must take or bring the strips as a display change does, never leave
// strips without support or support without strips.
TEST_F(ShadowOnForm, ASupportChangeSeenOnAThemeChangeTakesAndBringsTheStrips)
{
    attachAndShow();
    const auto themeChange = [this] {
        QEvent change(QEvent::ThemeChange);
        QApplication::sendEvent(form, &change);
        QCoreApplication::processEvents();  // the message goes from the event loop
    };
    const HWND oldRight = shadowState(*shadow).rightStrip();
    display.fake->alpha = false;
    themeChange();
    EXPECT_FALSE(shadowState(*shadow).isSupported());
    EXPECT_EQ(shadowState(*shadow).rightStrip(), 0u);
    EXPECT_FALSE(WindowHandles::IsWindow(oldRight));

    display.fake->alpha = true;
    // No position message is sent after this, so the strips have to be placed, drawn and shown
    // from the theme change alone.
    themeChange();
    EXPECT_TRUE(shadowState(*shadow).isSupported());
    ASSERT_NE(right(), nullptr);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_TRUE(bottom()->isVisible());
    EXPECT_EQ(stripPixel(right()->image(), 0, 150), px(255, 0, 0, 255));
}

TEST_F(ShadowOnForm, ASecondShadowCallFailsAndTheFirstFormStaysShadowed)
{
    attachAndShow();
    Form other;
    EXPECT_FALSE(shadow->Shadow(&other));
    EXPECT_EQ(reports.reports,
              (QList<ScopedReports::Report>{{"Shadow", "Only a single form per cShadow instance is allowed"}}));
    // The first form's move still takes the strip to 110 + 400 = 510, so the refused call has not
    // replaced the form being followed.
    formAt(110, 50, 400, 300);
    EXPECT_EQ(right()->geometry(), QRect(510, 57, 7, 300));
}

struct DepthCase {
    const char* name;
    int depth;
};

class NoAreaDepth : public ShadowOnForm, public ::testing::WithParamInterface<DepthCase> {};

// Zero and negative depths give a strip no area. With 0x40000000 the right strip has one, but a
// single row would need 4 x 0x40000000 = 2^32 bytes, so QImage yields a null image.
TEST_P(NoAreaDepth, ShowsNoStripAndDrawsNothing)
{
    attachAndShow();
    // Written after a normal showing, so the strips already hold images that must be dropped.
    shadow->setDepth(GetParam().depth);
    formAt(100, 50, 401, 301);  // size change: both render again
    formAt(140, 90, 401, 301, SWP_SHOWWINDOW);
    EXPECT_FALSE(right()->isVisible());
    EXPECT_FALSE(bottom()->isVisible());
    EXPECT_TRUE(right()->image().isNull());
    EXPECT_TRUE(bottom()->image().isNull());
}

// A depth whose strip bitmap cannot be allocated leaves the strips empty,
// as one of no area does.
INSTANTIATE_TEST_SUITE_P(Cases, NoAreaDepth,
                         ::testing::Values(DepthCase{"Zero", 0}, DepthCase{"Negative", -3},
                                           DepthCase{"TooLargeToAllocate", 0x40000000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowOnForm, ADepthWiderThanTheFormShowsOnlyTheRightStrip)
{
    attachAndShow();
    // The bottom strip would be 400 - 500 = -100 wide, so it is hidden, while the right one can
    // still be drawn at 500 x 300.
    shadow->setDepth(500);
    EXPECT_TRUE(right()->isVisible());
    EXPECT_FALSE(bottom()->isVisible());
    EXPECT_EQ(right()->image().size(), QSize(500, 300));
}

TEST_F(ShadowOnForm, EndingTheObjectDestroysTheStripsAndReleasesTheHook)
{
    attachAndShow();
    const HWND r = shadowState(*shadow).rightStrip(), b = shadowState(*shadow).bottomStrip();
    // The thunk's address is fetched while the object exists, since it is the object that gives
    // it.
    const auto thunk = shadow->zMap_VFunction(form->hWnd(), true);
    ASSERT_NE(thunk, 0u);
    // The strips go at once, but the hook's release is only asked for: the thunk is still in the
    // form's window and has to outlive the object until it is unhooked.
    shadow.reset();
    EXPECT_FALSE(WindowHandles::IsWindow(r));
    EXPECT_FALSE(WindowHandles::IsWindow(b));
    ASSERT_NE(SubclassOwner::zThunkAt(thunk), nullptr);
    EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->releaseState, SubclassOwner::RELEASE_ASKED);
    // The form's next message unhooks it; the thunk is freed a little later.
    form->move(120, 60);
    EXPECT_TRUE(waitUntilFreed(thunk));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ShadowOnForm, ANewShadowReplacingTheOldOneOnTheSameFormKeepsFollowingIt)
{
    attachAndShow();
    // As a window's load that runs again does: the new object replaces, and
    // so ends, the old one, whose hook is still in the window.
    shadow = std::make_unique<clsShadow>();
    // The new hook goes in while the old one is still there, so removing the old one later must
    // not cut the new one off.
    ASSERT_TRUE(shadow->Shadow(form));
    shadow->setColor(kBlue);
    formAt(100, 50, 400, 300, SWP_SHOWWINDOW);
    formAt(200, 60, 400, 300);
    // Running the event loop gives the old thunk time to be freed. The move that follows shows
    // that messages still reach the new shadow.
    QTest::qWait(150);
    formAt(210, 60, 400, 300);
    ASSERT_NE(right(), nullptr);
    EXPECT_EQ(right()->geometry(), QRect(610, 67, 7, 300));
    EXPECT_TRUE(right()->isVisible());
}

TEST_F(ShadowOnForm, AFormDestroyedBeforeItsShadowLeavesNothingDangling)
{
    attachAndShow();
    const auto thunk = shadow->zMap_VFunction(form->hWnd(), true);
    delete form.data();
    // The strips were the form's children and were destroyed with it, yet the shadow keeps the old
    // handle. A handle other than 0 therefore does not prove that the strip exists.
    EXPECT_EQ(shadowState(*shadow).rightStrip() != 0, true);
    EXPECT_FALSE(WindowHandles::IsWindow(shadowState(*shadow).rightStrip()));
    EXPECT_TRUE(waitUntilFreed(thunk));
    // This is the reverse of the usual order: the destructor has to cope with a form and strips
    // that are already gone.
    shadow.reset();
}

}  // namespace
