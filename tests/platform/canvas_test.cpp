/*
 * Draws on small canvases and compares the pixels with coordinates worked out by hand. Shapes are
 * checked as sets of the pixels that are no longer white, so a stray pixel fails a test just as a
 * missing one does. The text tests compare with font metrics taken at run time instead of fixed
 * widths, and look at where ink falls, not at exact glyph shapes.
 */
#include "platform/forms/Canvas.h"

#include <QFontMetrics>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kWhite = 0xFFFFFF;

// Drops the alpha byte, so results compare with plain 0xRRGGBB values such as kWhite.
QRgb at(const Canvas& c, int x, int y)
{
    return c.pixel(x, y) & 0xFFFFFFu;
}

// The set of pixels differing from white, as x * 1000 + y.
QSet<int> painted(const Canvas& c)
{
    // The key is unique while y stays below 1000: (2, 3) becomes 2003, and key / 1000 and key %
    // 1000 give the two parts back.
    QSet<int> out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (at(c, x, y) != kWhite)
                out.insert(x * 1000 + y);
    return out;
}

// The outline alone, with both corners included. It needs left <= right and top <= bottom, or the
// loops do not run; corners inserted twice count once in the set.
QSet<int> box(int left, int top, int right, int bottom)
{
    QSet<int> out;
    for (int x = left; x <= right; ++x) {
        out.insert(x * 1000 + top);
        out.insert(x * 1000 + bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        out.insert(left * 1000 + y);
        out.insert(right * 1000 + y);
    }
    return out;
}

// Spreads 8-bit channels over the 16 bits of a TriVertex: 255 becomes 65280. A channel of 256
// would wrap to 0.
Canvas::TriVertex vertex(int x, int y, int r, int g, int b)
{
    Canvas::TriVertex v;
    v.x = x;
    v.y = y;
    v.red = std::uint16_t(r * 256);
    v.green = std::uint16_t(g * 256);
    v.blue = std::uint16_t(b * 256);
    return v;
}

}  // namespace

TEST(Canvas, ClsFillsWithTheBackColor)
{
    Canvas c(8, 6);
    c.setBackColor(QColor(1, 2, 3));
    // Gives Cls a foreign pixel to paint over.
    c.PSet(2, 2, Qt::black);
    c.Cls();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(c, x, y), qRgb(1, 2, 3) & 0xFFFFFFu);
}

TEST(Canvas, LineBoxIncludesBothCornersInEitherOrder)
{
    // One rectangle, started from each of its four corners in turn.
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{2, 3, 7, 6}, {7, 6, 2, 3}, {2, 6, 7, 3}, {7, 3, 2, 6}};
    for (const auto& k : cases) {
        Canvas c(12, 10);
        c.Line(k.x1, k.y1, k.x2, k.y2, Qt::black);
        EXPECT_EQ(painted(c), box(2, 3, 7, 6)) << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2;
    }
}

TEST(Canvas, LineOnOneRowIncludesBothEnds)
{
    // {4, 4} begins and ends on the same pixel, which must still be painted.
    for (auto [x1, x2] : {std::pair{3, 6}, {6, 3}, {4, 4}}) {
        Canvas c(10, 4);
        c.Line(x1, 2, x2, 2, Qt::red);
        QSet<int> expected;
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            expected.insert(x * 1000 + 2);
        EXPECT_EQ(painted(c), expected) << x1 << "-" << x2;
        EXPECT_EQ(at(c, x1, 2), 0xFF0000u);
    }
}

TEST(Canvas, PSetSetsOnePixelAndIgnoresOutside)
{
    Canvas c(4, 4);
    c.PSet(1, 2, QColor(10, 20, 30));
    // Both points lie just past the edge of a 4 by 4 canvas; clamping or wrapping them would paint
    // a second pixel.
    c.PSet(-1, 0, Qt::black);
    c.PSet(4, 4, Qt::black);
    EXPECT_EQ(painted(c), QSet<int>{1002});
    EXPECT_EQ(at(c, 1, 2), qRgb(10, 20, 30) & 0xFFFFFFu);
}

TEST(Canvas, GradientFillsUpToButExcludingTheLowerRightCorner)
{
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{2, 1, 6, 5}, {6, 5, 2, 1}, {6, 1, 2, 5}};
    for (const auto& k : cases) {
        Canvas c(10, 8);
        c.GradientFill(vertex(k.x1, k.y1, 0, 0, 0), vertex(k.x2, k.y2, 0, 0, 0));
        QSet<int> expected;
        // Columns 2 to 5 and rows 1 to 4 are filled, whichever corner comes first; column 6 and
        // row 5 stay white.
        for (int x = 2; x < 6; ++x)
            for (int y = 1; y < 5; ++y)
                expected.insert(x * 1000 + y);
        EXPECT_EQ(painted(c), expected) << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2;
    }
}

TEST(Canvas, GradientRowsInterpolateFromTopTowardsTheLowerEdge)
{
    Canvas c(3, 6);
    c.GradientFill(vertex(0, 1, 0, 255, 100), vertex(3, 5, 255, 0, 100));
    // (255 * 256) * row / 4, then the upper byte: the bottom colour is never reached.
    const QRgb rows[] = {qRgb(0, 255, 100), qRgb(63, 191, 100), qRgb(127, 127, 100), qRgb(191, 63, 100)};
    // In row 1, red is 65280 * 1 / 4 = 16320, with upper byte 63, and green is 65280 - 16320 =
    // 48960, with upper byte 191.
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(c, x, 1 + row), rows[row] & 0xFFFFFFu) << "row " << row << " x " << x;
    // Row 0 lies above the gradient, and row 5 is its excluded lower edge.
    EXPECT_EQ(at(c, 1, 0), kWhite);
    EXPECT_EQ(at(c, 1, 5), kWhite);
}

TEST(Canvas, EmptyGradientDrawsNothing)
{
    Canvas c(5, 5);
    // First no width, then no height: with the far edge excluded, neither holds a pixel.
    c.GradientFill(vertex(2, 1, 0, 0, 0), vertex(2, 4, 0, 0, 0));
    c.GradientFill(vertex(1, 3, 0, 0, 0), vertex(4, 3, 0, 0, 0));
    EXPECT_TRUE(painted(c).isEmpty());
}

namespace {

// Each colour tells its own position, so a copy from a wrong offset shows. The two greens at (1,
// 1) and (2, 1) differ by one step, for the mask test.
QImage sourceImage()
{
    QImage img(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, qRgb(10 * x, 10 * y, 200));
    img.setPixel(1, 1, qRgb(0, 255, 0));
    img.setPixel(2, 1, qRgb(0, 254, 0));
    return img;
}

}  // namespace

TEST(Canvas, BitBltCopiesTheSourceRectangle)
{
    Canvas c(8, 8);
    c.BitBlt(3, 2, 3, 2, sourceImage(), 1, 1);
    EXPECT_EQ(painted(c).size(), 6);
    EXPECT_EQ(at(c, 3, 2), 0x00FF00u);
    EXPECT_EQ(at(c, 4, 2), 0x00FE00u);
    // Two columns and one row into the target, so it comes from source pixel (1 + 2, 1 + 1) = (3,
    // 2).
    EXPECT_EQ(at(c, 5, 3), qRgb(30, 20, 200) & 0xFFFFFFu);
}

TEST(Canvas, TransparentBltLeavesExactlyTheMaskColor)
{
    Canvas c(8, 8);
    c.setBackColor(QColor(9, 9, 9));
    c.Cls();
    c.TransparentBlt(0, 0, 4, 3, sourceImage(), 0, 0, qRgb(0, 255, 0));
    EXPECT_EQ(at(c, 1, 1), qRgb(9, 9, 9) & 0xFFFFFFu);
    // One step away from the mask colour is already a different colour and gets copied.
    EXPECT_EQ(at(c, 2, 1), 0x00FE00u);
    EXPECT_EQ(at(c, 3, 2), qRgb(30, 20, 200) & 0xFFFFFFu);
    // Column 4 is the first one beyond the copied width.
    EXPECT_EQ(at(c, 4, 0), qRgb(9, 9, 9) & 0xFFFFFFu);
}

TEST(Canvas, ScaledCanvasKeepsLogicalPixelsAsBlocks)
{
    Canvas c(6, 4, 2.0);
    EXPECT_EQ(c.image().size(), QSize(12, 8));
    c.PSet(2, 1, Qt::black);
    c.Line(0, 3, 5, 3, Qt::red);
    // At scale 2, logical pixel (2, 1) covers device columns 4 and 5 and rows 2 and 3.
    for (auto [dx, dy] : {std::pair{4, 2}, {5, 2}, {4, 3}, {5, 3}})
        EXPECT_EQ(c.image().pixel(dx, dy) & 0xFFFFFF, 0u) << dx << "," << dy;
    EXPECT_EQ(c.image().pixel(6, 2) & 0xFFFFFF, kWhite);
    // The last device pixel belongs to logical (5, 3), the end of the red line.
    EXPECT_EQ(c.image().pixel(11, 7) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(c, 2, 1), 0u);
}

namespace {

// A size in pixels keeps the metrics independent of the screen's resolution.
QFont testFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    return f;
}

// Measures against an image, as font metrics depend on the resolution of the device they are made
// for.
QFontMetrics metrics(const QFont& f)
{
    static const QImage reference(1, 1, QImage::Format_RGB32);
    return QFontMetrics(f, &reference);
}

}  // namespace

TEST(CanvasText, CalcRectMeasuresWrappedLines)
{
    Canvas c(200, 100);
    c.setFont(testFont());
    const QFontMetrics fm = metrics(testFont());
    const int wordPair = fm.horizontalAdvance("alpha beta");
    // One pixel less than the pair needs forces a break, and the wider word then sets the width. A
    // single ampersand takes no room, while a doubled one counts as one character.
    const struct {
        QString text;
        int width;
        int lines;
        int measured;
    } cases[] = {
        {"alpha beta", 200, 1, wordPair},
        {"alpha beta", wordPair - 1, 2, std::max(fm.horizontalAdvance("alpha"), fm.horizontalAdvance("beta"))},
        {"extraordinarily", 10, 1, fm.horizontalAdvance("extraordinarily")},  // a long word is not split
        {"one\ntwo", 200, 2, std::max(fm.horizontalAdvance("one"), fm.horizontalAdvance("two"))},
        {"a&&b", 200, 1, fm.horizontalAdvance("a&b")},
        {"E&xit", 200, 1, fm.horizontalAdvance("Exit")},
    };
    for (const auto& k : cases) {
        Canvas::Rect r{5, 7, 5 + k.width, 100};
        const int h = c.DrawText(k.text, r, Canvas::DT_CALCRECT | Canvas::DT_WORDBREAK | Canvas::DT_CENTER);
        EXPECT_EQ(h, k.lines * fm.height()) << k.text.toStdString();
        // Left and top stay put even with DT_CENTER; right and bottom move to fit the text. The
        // long word pushes right beyond the 10 pixels offered.
        EXPECT_EQ(r, (Canvas::Rect{5, 7, 5 + k.measured, 7 + h})) << k.text.toStdString();
    }
    EXPECT_TRUE(painted(c).isEmpty());  // measuring draws nothing
}

TEST(CanvasText, EmptyTextHasNoSize)
{
    Canvas c(50, 20);
    Canvas::Rect r{0, 0, 50, 20};
    EXPECT_EQ(c.DrawText("", r, Canvas::DT_CALCRECT | Canvas::DT_WORDBREAK), 0);
    // Without text the rectangle collapses onto its upper left corner, and the height is 0, not
    // one line.
    EXPECT_EQ(r, (Canvas::Rect{0, 0, 0, 0}));
}

TEST(CanvasText, CenterAndLeftPlacement)
{
    const QFontMetrics fm = metrics(testFont());
    auto inkLeft = [&](unsigned format) {
        Canvas c(120, 30);
        c.setFont(testFont());
        Canvas::Rect r{10, 5, 110, 25};
        c.DrawText("HH", r, format);
        // Larger than any column of the canvas, so a drawing without ink fails the upper bound
        // below.
        int left = 1000;
        for (int key : painted(c))
            left = std::min(left, key / 1000);
        return left;
    };
    const int left = inkLeft(Canvas::DT_LEFT);
    const int centred = inkLeft(Canvas::DT_CENTER);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 12);
    // Both drawings start with the same letter, so its side bearing cancels out in the difference;
    // the rectangle is 100 wide.
    const int offset = (100 - fm.horizontalAdvance("HH")) / 2;
    EXPECT_NEAR(centred - left, offset, 1);
}

TEST(CanvasText, DrawingIsClippedToTheRectangle)
{
    Canvas c(60, 40);
    c.setFont(testFont());
    Canvas::Rect r{5, 5, 25, 12};  // narrower and lower than the text
    c.DrawText("WWWWWW", r, Canvas::DT_LEFT);
    const QSet<int> ink = painted(c);
    // Without this check, a text that drew nothing would pass the loop below.
    EXPECT_FALSE(ink.isEmpty());
    for (int key : ink) {
        EXPECT_GE(key / 1000, 5);
        EXPECT_LT(key / 1000, 25);
        EXPECT_GE(key % 1000, 5);
        EXPECT_LT(key % 1000, 12);
    }
}

TEST(CanvasText, TextColorIsUsed)
{
    // Bold stems are wide enough to cover whole pixels, which then show the text colour unblended.
    QFont bold = testFont();
    bold.setBold(true);
    Canvas c(60, 30);
    c.setFont(bold);
    c.SetTextColor(QColor(131, 131, 131));
    Canvas::Rect r{0, 0, 60, 30};
    c.DrawText("HI", r, Canvas::DT_LEFT);
    int exact = 0;
    for (int key : painted(c)) {
        const QRgb p = at(c, key / 1000, key % 1000);
        // Smoothed edges mix grey 131 with white, so they stay grey and get no darker than 131.
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 131);
        exact += qRed(p) == 131 ? 1 : 0;
    }
    EXPECT_GT(exact, 0);
}

TEST(CanvasText, AmpersandUnderlinesTheNextLetterOnly)
{
    const QFontMetrics fm = metrics(testFont());
    auto render = [](const QString& text) {
        Canvas c(80, 24);
        c.setFont(testFont());
        Canvas::Rect r{2, 2, 80, 24};
        c.DrawText(text, r, Canvas::DT_LEFT);
        return c;
    };
    const Canvas plain = render("Exit");
    const Canvas marked = render("E&xit");
    const Canvas doubled = render("A&&B");
    const Canvas literal = render("A&B");  // B underlined
    const int xLeft = 2 + fm.horizontalAdvance("E");
    const int xRight = xLeft + fm.horizontalAdvance("x");
    int changed = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (at(plain, x, y) == at(marked, x, y))
                continue;
            ++changed;
            EXPECT_GE(x, xLeft);
            EXPECT_LT(x, xRight);
            EXPECT_GT(y, 2 + fm.ascent() - 1);  // below the baseline
        }
    }
    // The checks above limit where pixels may differ; this one makes sure the underline spans
    // nearly the whole letter.
    EXPECT_GE(changed, fm.horizontalAdvance("x") - 1);
    // "&&" shows a plain ampersand: "A&&B" differs from "A&B" (whose B is underlined).
    EXPECT_NE(painted(doubled), painted(literal));
}
