/*
 * Reads single pixels from the button's canvas and compares them with colour tables and positions
 * worked out by hand. The ButtonLook fixture draws a 75 by 25 button in one of five looks, and its
 * tests run once per look, with the test parameter selecting both the state and the table row. The
 * remaining tests cover rounding, picture placement and masking, caption colour and underline, and
 * the widget's region. A button is given its size before its pixels are read, and most setters
 * redraw at once, so a check can follow an assignment directly. PictureOffset is the exception and
 * shows at the next redraw.
 */
#include "controls/button/ButtonGeometry.h"
#include "tests/button/ButtonDriver.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Signed channels, because gradientRow subtracts one colour from another and the difference is
// negative when the gradient darkens.
struct Rgb {
    int r, g, b;
};

// The colours of the five looks, (R, G, B): face stops s0..s7 and edges e0..e20.
const Rgb kStops[5][8] = {
    {{242, 242, 242},
     {235, 235, 235},
     {221, 221, 221},
     {207, 207, 207},
     {251, 251, 251},
     {250, 250, 250},
     {246, 246, 246},
     {243, 243, 243}},  // Normal
    {{234, 246, 253},
     {217, 240, 252},
     {190, 230, 253},
     {167, 217, 245},
     {249, 253, 254},
     {245, 251, 254},
     {239, 249, 254},
     {233, 246, 253}},  // Hovered
    {{228, 243, 251},
     {196, 229, 246},
     {152, 209, 239},
     {104, 179, 219},
     {176, 195, 206},
     {154, 186, 203},
     {120, 170, 197},
     {85, 146, 181}},  // Pressed
    {{236, 245, 250},
     {230, 242, 248},
     {206, 231, 244},
     {187, 219, 237},
     {52, 213, 254},
     {51, 212, 253},
     {56, 210, 252},
     {42, 207, 250}},  // Focused
    {{244, 244, 244},
     {244, 244, 244},
     {244, 244, 244},
     {244, 244, 244},
     {252, 252, 252},
     {252, 252, 252},
     {252, 252, 252},
     {252, 252, 252}},  // Disabled
};
// The first index is the numeric ButtonState, so the rows must stay in the enum's order. In the
// second, 0 is the outer line, 1 and 20 are the inner lines at top and bottom, 2 to 11 the upper
// corner pixels and 12 to 19 the lower ones.
const Rgb kEdges[5][21] = {
    {{112, 112, 112}, {252, 252, 252}, {144, 144, 144}, {119, 119, 119}, {135, 136, 136}, {145, 145, 145},
     {232, 232, 232}, {117, 117, 117}, {234, 234, 234}, {250, 250, 250}, {112, 112, 112}, {252, 252, 252},
     {134, 134, 134}, {117, 117, 117}, {136, 136, 136}, {143, 143, 143}, {228, 228, 228}, {117, 117, 117},
     {226, 226, 226}, {236, 236, 236}, {243, 243, 243}},  // Normal
    {{60, 127, 177},  {250, 253, 254}, {102, 147, 181}, {66, 131, 179},  {88, 138, 175},  {105, 157, 195},
     {223, 235, 243}, {62, 128, 178},  {225, 237, 244}, {247, 251, 254}, {62, 128, 178},  {249, 253, 254},
     {87, 138, 175},  {62, 128, 178},  {90, 139, 176},  {100, 155, 195}, {212, 231, 243}, {62, 129, 178},
     {211, 230, 242}, {220, 240, 251}, {232, 245, 252}},  // Hovered
    {{44, 98, 139},   {158, 176, 186}, {57, 89, 113},   {46, 96, 134},   {51, 86, 113},  {58, 104, 138},
     {134, 157, 171}, {44, 95, 134},   {134, 157, 171}, {186, 203, 213}, {44, 98, 139},  {170, 188, 199},
     {75, 117, 147},  {46, 100, 140},  {71, 110, 140},  {47, 100, 138},  {99, 172, 211}, {45, 97, 136},
     {85, 146, 181},  {109, 181, 220}, {104, 179, 219}},  // Pressed
    {{60, 127, 177},  {52, 213, 254}, {160, 190, 212}, {86, 143, 186},  {158, 188, 211}, {50, 146, 195},
     {44, 199, 243},  {83, 142, 185}, {45, 200, 244},  {107, 223, 253}, {60, 127, 177},  {52, 213, 254},
     {155, 187, 210}, {81, 140, 184}, {158, 188, 211}, {50, 145, 194},  {37, 197, 242},  {83, 142, 185},
     {37, 196, 241},  {84, 210, 247}, {41, 206, 250}},  // Focused
    {{173, 178, 181}, {252, 252, 252}, {183, 187, 190}, {175, 180, 183}, {177, 181, 184}, {192, 195, 198},
     {241, 242, 242}, {174, 179, 182}, {242, 242, 243}, {251, 251, 251}, {173, 178, 181}, {252, 252, 252},
     {176, 181, 184}, {174, 179, 182}, {177, 182, 185}, {192, 195, 198}, {243, 243, 244}, {174, 179, 182},
     {242, 242, 243}, {251, 251, 251}, {252, 252, 252}},  // Disabled
};

QRgb rgbOf(const Rgb& c)
{
    // qRgb sets the alpha byte to 255; masking it off here and in at() leaves just the colour to
    // compare.
    return qRgb(c.r, c.g, c.b) & 0xFFFFFFu;
}

QRgb at(const VistaButton& b, int x, int y)
{
    return b.canvas().pixel(x, y) & 0xFFFFFFu;
}

// One row of a vertical gradient from top to bottom over span rows.
QRgb gradientRow(const Rgb& top, const Rgb& bottom, int row, int span)
{
    // Fixed-point arithmetic with 8 fraction bits; multiplying before dividing keeps the
    // precision. From 242 to 235 at row 8 of 9: 61952 - 1592 = 60360, and shifting right by 8
    // gives 235. Row 0 gives the top colour exactly, and span must not be 0.
    auto channel = [&](int t, int b) { return (t * 256 + (b - t) * 256 * row / span) >> 8; };
    return qRgb(channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b)) & 0xFFFFFFu;
}

// A button showing one look, with a white background and no caption.
class ButtonLook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        button.InitProperties("");
        button.setCaption("");
        ButtonDriver::place(button, W, H);
        // The pointer is over the button exactly in the hovered look.
        button.setMouseOverProbe([s = state()] { return s == VistaButton::Hovered; });
        // Comes after the probe is installed, so the pointer answer already agrees with the look
        // being shown.
        ButtonDriver::showLook(button, state());
        // A fatal failure in SetUp makes the framework skip the test body, so pixels of a wrong
        // look are not compared.
        ASSERT_EQ(button.CurrentState(), state());
    }
    VistaButton::ButtonState state() const { return VistaButton::ButtonState(GetParam()); }
    const Rgb& s(int i) const { return kStops[GetParam()][i]; }
    const Rgb& e(int i) const { return kEdges[GetParam()][i]; }

    static constexpr int W = 75;
    static constexpr int H = 25;
    // The row where the lower face begins, equal to SplitRow(25). It has to change together with
    // H.
    static constexpr int m = 11;
    VistaButton button;
};

}  // namespace

TEST_P(ButtonLook, FaceGradients)
{
    // The focused look draws its own inner line over row 2, so the first face row cannot be seen
    // there.
    if (state() != VistaButton::Focused) {
        EXPECT_EQ(at(button, W / 2, 2), rgbOf(s(0)));  // upper face, top row
    }
    // The upper face starts at row 2 and spans m - 2 = 9 rows, so its last row, 10, is step 8 of 9
    // and stops short of the full end colour.
    EXPECT_EQ(at(button, W / 2, m - 1), gradientRow(s(0), s(1), m - 1 - 2, m - 2));
    EXPECT_EQ(at(button, W / 2, m), rgbOf(s(2)));  // lower face, top row
    // Row H - 4 is the last one free of the extra lines that the pressed and focused looks draw at
    // H - 3. It is step 10 of 12, so 221 to 207 gives 209.
    EXPECT_EQ(at(button, W / 2, H - 4), gradientRow(s(2), s(3), H - 4 - m, H - 2 - m));
    // The side strips begin at row 3, but the pixel there belongs to the corner (edge 11). Row 4,
    // step 1 of 8, is the first that shows the strip itself.
    EXPECT_EQ(at(button, 1, 4), gradientRow(s(4), s(5), 1, m - 3));      // left strip
    EXPECT_EQ(at(button, W - 2, 4), gradientRow(s(4), s(5), 1, m - 3));  // right strip
    EXPECT_EQ(at(button, 1, m), rgbOf(s(6)));
    EXPECT_EQ(at(button, W - 2, m), rgbOf(s(6)));
    EXPECT_EQ(at(button, 1, H - 4), gradientRow(s(6), s(7), H - 4 - m, H - 3 - m));
}

TEST_P(ButtonLook, Border)
{
    // Includes two outermost corner pixels: the canvas paints them although the widget's region
    // leaves them out.
    for (auto [x, y] : {std::pair{0, 5}, {W - 1, 5}, {W / 2, 0}, {W / 2, H - 1}, {0, 0}, {W - 1, H - 1}})
        EXPECT_EQ(at(button, x, y), rgbOf(e(0))) << x << "," << y;
    // The inner lines run from x = 3 to W - 4; the pixels further out belong to the corners.
    EXPECT_EQ(at(button, 3, 1), rgbOf(e(1)));
    EXPECT_EQ(at(button, W - 4, 1), rgbOf(e(1)));
    EXPECT_EQ(at(button, 3, H - 2), rgbOf(e(20)));
    EXPECT_EQ(at(button, W - 4, H - 2), rgbOf(e(20)));
}

TEST_P(ButtonLook, EveryCornerPixel)
{
    const struct {
        int x, y, edge;
    } top[] = {{1, 0, 2}, {2, 0, 3}, {0, 1, 4}, {1, 1, 5},  {2, 1, 6},
               {0, 2, 7}, {1, 2, 8}, {2, 2, 9}, {0, 3, 10}, {1, 3, 11}},
      bottom[] = {{1, H - 1, 12}, {2, H - 1, 13}, {0, H - 2, 14}, {1, H - 2, 15},
                  {2, H - 2, 16}, {0, H - 3, 17}, {1, H - 3, 18}, {2, H - 3, 19}};
    // The two arrays differ in length, so they are copied into vectors to share one loop. Together
    // they cover edges 2 to 19 without a gap.
    for (const auto& list :
         {std::vector(std::begin(top), std::end(top)), std::vector(std::begin(bottom), std::end(bottom))}) {
        for (const auto& p : list) {
            EXPECT_EQ(at(button, p.x, p.y), rgbOf(e(p.edge))) << "left e" << p.edge;
            // The right side mirrors the left, so x = 2 is checked again at 75 - 1 - 2 = 72 with
            // the same edge colour.
            EXPECT_EQ(at(button, W - 1 - p.x, p.y), rgbOf(e(p.edge))) << "right e" << p.edge;
        }
    }
}

TEST_P(ButtonLook, PressedAndFocusedExtras)
{
    const QRgb face = at(button, 7, 2);
    switch (state()) {
    case VistaButton::Pressed:
        for (int x : {3, 6, W - 7, W - 4})
            EXPECT_EQ(at(button, x, 2), qRgb(220, 237, 246) & 0xFFFFFFu) << x;
        EXPECT_EQ(face, rgbOf(s(0)));  // the shadow stops at x = 6
        // Columns 3 and 6 are the two ends of the short lower shadow on the left side.
        for (int x : {3, 6})
            EXPECT_EQ(at(button, x, H - 3), qRgb(109, 181, 220) & 0xFFFFFFu) << x;
        EXPECT_EQ(at(button, 2, 3), qRgb(220, 237, 245) & 0xFFFFFFu);
        EXPECT_EQ(at(button, W - 3, 3), qRgb(220, 237, 245) & 0xFFFFFFu);
        break;
    case VistaButton::Focused:
        // Unlike the pressed shadow, the focus line runs the full width, so the middle column is
        // checked along with both ends.
        for (int x : {3, W / 2, W - 4}) {
            EXPECT_EQ(at(button, x, 2), qRgb(166, 233, 251) & 0xFFFFFFu) << x;
            EXPECT_EQ(at(button, x, H - 3), qRgb(132, 213, 239) & 0xFFFFFFu) << x;
        }
        // The side lines of the focus frame change colour on the way down, hence one sample near
        // the top and one at the split row.
        for (int x : {2, W - 3}) {
            EXPECT_EQ(at(button, x, 3), qRgb(165, 232, 251) & 0xFFFFFFu) << x;
            EXPECT_EQ(at(button, x, m), qRgb(146, 222, 245) & 0xFFFFFFu) << x;
        }
        break;
    default:
        // No extras: the upper face reaches the inner corners untouched.
        EXPECT_EQ(at(button, 3, 2), rgbOf(s(0)));
        EXPECT_EQ(at(button, 2, 3), gradientRow(s(0), s(1), 1, m - 2));
        EXPECT_EQ(at(button, 3, H - 3), gradientRow(s(2), s(3), H - 3 - m, H - 2 - m));
        break;
    }
}

TEST_P(ButtonLook, NoBackgroundDrawsOnlyTheBackColorInQuietLooks)
{
    button.setNoBackground(true);
    // Hovered and pressed buttons keep their face even without a background; the other three looks
    // show the plain back colour, white after InitProperties, even where the border would be.
    const bool flat =
        state() == VistaButton::Normal || state() == VistaButton::Focused || state() == VistaButton::Disabled;
    const QRgb white = 0xFFFFFF;
    for (auto [x, y] : {std::pair{0, 5}, {W / 2, 2}, {W / 2, m}, {1, 1}, {W - 2, H - 2}}) {
        if (flat) {
            EXPECT_EQ(at(button, x, y), white) << x << "," << y;
        } else {
            EXPECT_NE(at(button, x, y), white) << x << "," << y;
        }
    }
    if (!flat) {
        // The loop proves only that the pixels are not white; this pins one border pixel to its
        // real colour.
        EXPECT_EQ(at(button, 0, 5), rgbOf(e(0)));
    }
}

namespace {
std::string lookName(const ::testing::TestParamInfo<int>& info)
{
    // Indexed by the parameter, so the order must match ButtonState. The framework accepts only
    // letters, digits and underscores in these names, and they must be unique.
    static const char* const names[] = {"Normal", "Hovered", "Pressed", "Focused", "Disabled"};
    return names[info.param];
}
}  // namespace

// Range leaves out its end value, so the parameters are 0 to 4, one for each row of the tables.
INSTANTIATE_TEST_SUITE_P(FiveLooks, ButtonLook, ::testing::Range(0, 5), lookName);

TEST(ButtonRendering, SplitRowRoundsHalvesToEven)
{
    const struct {
        int height, row;
    } cases[] = {{25, 11}, {33, 15}, {11, 5}, {22, 10}, {23, 10}, {24, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(ButtonGeometry::SplitRow(c.height), c.row) << c.height;
    const struct {
        double v;
        int r;
    } rounding[] = {{2.5, 2}, {3.5, 4}, {4.5, 4}, {20.5, 20}, {-0.5, 0}, {-1.5, -2}, {4.49, 4}, {4.51, 5}};
    for (const auto& c : rounding)
        EXPECT_EQ(ButtonGeometry::roundHalfEven(c.v), c.r) << c.v;
}

TEST(ButtonRendering, LowerFaceStartsAtTheSplitRow)
{
    for (int h : {25, 33}) {
        VistaButton b;
        b.InitProperties("");
        b.setCaption("");
        ButtonDriver::place(b, 60, h);
        const int m = ButtonGeometry::SplitRow(h);
        EXPECT_EQ(at(b, 30, m), rgbOf(kStops[0][2])) << h;
        // The row above still belongs to the upper face; without this check a split that came too
        // early would pass.
        EXPECT_NE(at(b, 30, m - 1), rgbOf(kStops[0][2])) << h;
    }
}

TEST(ButtonRendering, CaptionRectangleRoundsToEven)
{
    const Canvas::Rect r = ButtonGeometry::captionRect(75, 25, 16, false, 0, 0);
    // The sides keep 3 pixels free, 75 - 3 = 72. Vertically (25 - 16) / 2 = 4.5 goes to 4, and the
    // lower edge of 20.5 goes to 20.
    EXPECT_EQ(r, (Canvas::Rect{3, 4, 72, 20}));
    const Canvas::Rect withPicture = ButtonGeometry::captionRect(75, 25, 16, true, 16, 0);
    EXPECT_EQ(withPicture.left, 24);
    const Canvas::Rect cut = ButtonGeometry::captionRect(75, 25, 16, true, 16, 5);
    // The last argument is taken off the left edge: 24 - 5 = 19.
    EXPECT_EQ(cut.left, 19);
}

namespace {

QImage solid(int w, int h, QRgb color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

// A picture button as the small copy/paste buttons are: no caption, one frame.
struct PictureButton {
    // The size is set before the picture, and setPicture comes last, so its redraw shows the final
    // arrangement. The mask is switched off because InitProperties turns it on, which would hide
    // pure green pixels; a test that needs it must turn it on again.
    explicit PictureButton(const QImage& picture, int frames = 1, int w = 25, int h = 33)
    {
        b.InitProperties("");
        b.setCaption("");
        b.setUseMaskColor(false);
        ButtonDriver::place(b, w, h);
        b.setPictures(frames);
        b.setPicture(picture);
    }
    VistaButton b;
};

bool isRed(QRgb c)
{
    return (c & 0xFFFFFF) == 0xC80000;
}

}  // namespace

TEST(ButtonRendering, SixteenPixelPictureSitsAtFourEight)
{
    // The width leaves 25 - 16 = 9 spare columns, and half of that, 4.5, rounds to the even 4. The
    // picture therefore covers columns 4 to 19 and rows 8 to 23, and the checks test two opposite
    // corners and the pixels just outside them.
    PictureButton pb(solid(16, 16, qRgb(200, 0, 0)));
    EXPECT_TRUE(isRed(at(pb.b, 4, 8)));
    EXPECT_TRUE(isRed(at(pb.b, 19, 23)));
    EXPECT_FALSE(isRed(at(pb.b, 3, 8)));
    EXPECT_FALSE(isRed(at(pb.b, 4, 7)));
    EXPECT_FALSE(isRed(at(pb.b, 20, 23)));
    EXPECT_FALSE(isRed(at(pb.b, 19, 24)));

    // The same placement asked of the geometry function directly, so a failure here points to the
    // calculation and not to the drawing.
    ButtonGeometry::PictureInput in;
    in.width = 25;
    in.height = 33;
    in.pictureWidth = 16;
    in.pictureHeight = 16;
    const ButtonGeometry::PictureCopy copy = ButtonGeometry::placePicture(in);
    EXPECT_EQ(copy.x, 4);
    EXPECT_EQ(copy.y, 8);
    EXPECT_EQ(copy.width, 16);
    EXPECT_EQ(copy.height, 16);
}

TEST(ButtonRendering, PictureOffsetShowsWhileHeldAtTheNextRedraw)
{
    // The offset moves the unrounded position: on a 25-pixel-wide button the
    // frame's x of 4.5 becomes 5.5, which rounds to 6.
    const struct {
        int width, restX, heldX;
    } cases[] = {{26, 5, 6}, {25, 4, 6}};
    for (const auto& c : cases) {
        PictureButton pb(solid(16, 16, qRgb(200, 0, 0)), 1, c.width, 33);
        // Assigning the offset does not redraw, so the picture is still at rest until the press
        // below.
        pb.b.setPictureOffset(1);
        EXPECT_TRUE(isRed(at(pb.b, c.restX, 8))) << "nothing redrawn yet, " << c.width;
        ButtonDriver::press(pb.b, {5, 5});
        // Together these four checks fix the held position: the left edge is exactly heldX, and
        // the top row moves from 8 to 9 for both widths.
        EXPECT_FALSE(isRed(at(pb.b, c.heldX - 1, 9))) << c.width;
        EXPECT_TRUE(isRed(at(pb.b, c.heldX, 9))) << c.width;
        EXPECT_TRUE(isRed(at(pb.b, c.heldX + 15, 24))) << c.width;
        EXPECT_FALSE(isRed(at(pb.b, c.heldX, 8))) << c.width;
        ButtonDriver::release(pb.b, {5, 5});
        EXPECT_TRUE(isRed(at(pb.b, c.restX, 8))) << c.width;
        // Column restX + 16 lies inside the held picture, which ends at heldX + 15 = 21, so red
        // here would mean that the pressed drawing was left behind.
        EXPECT_FALSE(isRed(at(pb.b, c.restX + 16, 8))) << c.width;
    }
}

TEST(ButtonRendering, PictureIsCutToTheInnerArea)
{
    // The picture is larger than the button. A margin of 3 pixels stays free on all sides, which
    // leaves columns 3 to 21 and rows 3 to 29.
    PictureButton pb(solid(40, 40, qRgb(200, 0, 0)));
    EXPECT_TRUE(isRed(at(pb.b, 3, 3)));
    EXPECT_TRUE(isRed(at(pb.b, 21, 29)));
    EXPECT_FALSE(isRed(at(pb.b, 2, 3)));
    EXPECT_FALSE(isRed(at(pb.b, 3, 2)));
    EXPECT_FALSE(isRed(at(pb.b, 22, 29)));
    EXPECT_FALSE(isRed(at(pb.b, 21, 30)));
}

TEST(ButtonRendering, DisabledButtonShowsTheRightHandFrame)
{
    // Two 16-pixel frames side by side: the left half stays red and the right half turns blue, so
    // the colour tells which frame was drawn.
    QImage strip = solid(32, 16, qRgb(200, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            strip.setPixel(x, y, qRgb(0, 0, 200));
    const struct {
        int frames;
        bool enabled;
        QRgb shown;
    } cases[] = {{2, true, 0xC80000}, {2, false, 0x0000C8}, {1, false, 0xC80000}};
    for (const auto& c : cases) {
        // With one frame the picture is cut to its red half, so that it is 16 pixels wide in both
        // cases and lands at the same place.
        PictureButton pb(c.frames == 2 ? strip : strip.copy(0, 0, 16, 16), c.frames);
        pb.b.setEnabledFlag(c.enabled);
        EXPECT_EQ(at(pb.b, 4, 8), c.shown) << c.frames << " " << c.enabled;
        EXPECT_EQ(at(pb.b, 19, 23), c.shown) << c.frames << " " << c.enabled;
    }
}

TEST(ButtonRendering, MaskColorLeavesTheFaceVisible)
{
    QImage picture = solid(16, 16, qRgb(0, 255, 0));
    // The picture's origin is at (4, 8) on the button, so its pixel (8, 8) is read back at (12,
    // 16) and (9, 8) at (13, 16).
    picture.setPixel(8, 8, qRgb(200, 0, 0));
    picture.setPixel(9, 8, qRgb(0, 254, 0));  // near the mask colour is not the mask colour
    for (bool useMask : {true, false}) {
        PictureButton pb(picture);
        // Overrides the constructor's setting. The mask colour itself is still the pure green that
        // InitProperties assigns.
        pb.b.setUseMaskColor(useMask);
        EXPECT_EQ(at(pb.b, 12, 16) & 0xFFFFFF, 0xC80000u);
        EXPECT_EQ(at(pb.b, 13, 16) & 0xFFFFFF, 0x00FE00u);
        if (useMask) {
            EXPECT_NE(at(pb.b, 4, 8), 0x00FF00u);  // the face shows through
        } else {
            EXPECT_EQ(at(pb.b, 4, 8), 0x00FF00u);
        }
    }
}

namespace {

// Counts pixels of exactly this colour.
int countColor(const VistaButton& b, QRgb color)
{
    int n = 0;
    for (int y = 0; y < b.canvas().height(); ++y)
        for (int x = 0; x < b.canvas().width(); ++x)
            n += at(b, x, y) == (color & 0xFFFFFF) ? 1 : 0;
    return n;
}

}  // namespace

TEST(ButtonRendering, DisabledCaptionIsGreyWhateverTheForeColor)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    font.setBold(true);
    // Antialiased letter edges blend with the face, so the counts look for fully covered pixels,
    // which the bold upright strokes provide. The grey 131 does not occur in the normal or
    // disabled colour tables, so it can come only from the caption.
    for (bool enabled : {true, false}) {
        VistaButton b;
        b.InitProperties("");
        ButtonDriver::place(b, 90, 25);
        b.setFontProperty(font);
        b.setCaption("HILL");
        // Property colours hold red in the lowest byte, the reverse of QRgb, so this value appears
        // on the canvas as qRgb(255, 0, 0).
        b.setForeColor(0x000000FF);  // red
        b.setEnabledFlag(enabled);
        EXPECT_EQ(countColor(b, qRgb(255, 0, 0)) > 0, enabled);
        EXPECT_EQ(countColor(b, qRgb(131, 131, 131)) > 0, !enabled);
    }
}

TEST(ButtonRendering, CaptionUnderlinesTheLetterAfterTheAmpersand)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    auto render = [&](const QString& caption) {
        VistaButton b;
        b.InitProperties("");
        ButtonDriver::place(b, 80, 25);
        b.setFontProperty(font);
        b.setCaption(caption);
        // A deep copy, because the button and its canvas are gone once the lambda returns.
        return b.canvas().image().copy();
    };
    const QImage plain = render("Exit");
    const QImage marked = render("E&xit");
    QFontMetrics fm(font, &plain);
    // The caption is centred between 3 and 80 - 3 = 77. The ampersand takes no room, so the text
    // is measured as "Exit".
    const int textLeft = (3 + 77 - fm.horizontalAdvance("Exit")) / 2;
    const int xLeft = textLeft + fm.horizontalAdvance("E");
    const int xRight = xLeft + fm.horizontalAdvance("x");
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == marked.pixel(x, y))
                continue;
            ++changed;
            // A difference outside the columns of the x would mean that the ampersand was drawn or
            // had moved the text.
            EXPECT_GE(x, xLeft);
            EXPECT_LT(x, xRight);
        }
    }
    EXPECT_GE(changed, fm.horizontalAdvance("x") - 1);  // one underline across the x
}

TEST(ButtonRendering, RegionLacksTheFourCornersAndIsRenewedOnlyOnResize)
{
    VistaButton b;
    b.InitProperties("cmd");
    ButtonDriver::place(b, 25, 33);
    b.setBackColor(b.BackColor());  // every assignment redraws
    const QRegion mask = b.mask();
    for (auto [x, y] : {std::pair{0, 0}, {24, 0}, {0, 32}, {24, 32}})
        EXPECT_FALSE(mask.contains(QPoint(x, y))) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {23, 0}, {24, 1}, {0, 31}, {1, 32}, {24, 31}, {23, 32}, {12, 16}})
        EXPECT_TRUE(mask.contains(QPoint(x, y))) << x << "," << y;
    // The rectangles of a QRegion do not overlap, so their areas add up to the exact pixel count:
    // 825 - 4 = 821. This shows that nothing but the corners is missing.
    int area = 0;
    for (const QRect& r : mask)
        area += r.width() * r.height();
    EXPECT_EQ(area, 25 * 33 - 4);

    const int regions = b.renderCounts().regions;
    const int redraws = b.renderCounts().redraws;
    b.setCaption("again");
    b.setBackColor(b.BackColor());
    // Two assignments give two redraws, while the region count stays the same because the size has
    // not changed.
    EXPECT_EQ(b.renderCounts().redraws, redraws + 2);
    EXPECT_EQ(b.renderCounts().regions, regions);
    ButtonDriver::place(b, 30, 33);
    EXPECT_EQ(b.renderCounts().regions, regions + 1);
    EXPECT_FALSE(b.mask().contains(QPoint(29, 0)));
    // Column 24 was a cut corner at the old width. It must be back, or the old region is still in
    // use.
    EXPECT_TRUE(b.mask().contains(QPoint(24, 0)));
}
