#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

// The persistent drawing surface of an owner-drawn control: an RGB32 image
// with the small set of pixel-exact drawing operations the controls rely on.
//
// All coordinates are logical pixels. The image itself may be rendered at a
// higher device scale (a 2x screen): every logical pixel then covers a block
// of device pixels, so the pixel art stays exactly as designed, while text is
// rasterised at the device resolution and stays crisp. Text layout is always
// measured at the logical resolution, so positions never depend on the scale.
class Canvas {
public:
    // A vertex colour: three 16-bit components (an 8-bit value v is v * 256).
    struct TriVertex {
        int x = 0;
        int y = 0;
        std::uint16_t red = 0;
        std::uint16_t green = 0;
        std::uint16_t blue = 0;
        std::uint16_t alpha = 0;
    };

    // A rectangle as the drawing calls take it: right and bottom excluded.
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    // Text formats of DrawText.
    enum TextFormat : unsigned {
        DT_LEFT = 0x0,
        DT_CENTER = 0x1,
        DT_WORDBREAK = 0x10,
        DT_CALCRECT = 0x400,
    };

    Canvas() = default;
    Canvas(int width, int height, qreal scale = 1.0);

    // Sets the logical size and the device scale; the content is cleared to
    // the back colour.
    void resize(int width, int height, qreal scale = 1.0);

    int width() const { return width_; }
    int height() const { return height_; }
    qreal scale() const { return scale_; }

    // The device image, with its device pixel ratio set to the scale.
    const QImage& image() const { return image_; }

    // The colour of logical pixel (x, y) (its top-left device pixel).
    QRgb pixel(int x, int y) const;

    void setBackColor(const QColor& color) { backColor_ = color; }
    QColor backColor() const { return backColor_; }

    void setFont(const QFont& font) { font_ = font; }
    const QFont& font() const { return font_; }

    void SetTextColor(const QColor& color) { textColor_ = color; }
    QColor textColor() const { return textColor_; }

    // Clears the whole image to the back colour.
    void Cls();

    // The one-pixel outline of the box with corners (x1, y1) and (x2, y2),
    // both included, in either order. When both points share a row this is
    // the row from x1 to x2 with both ends.
    void Line(int x1, int y1, int x2, int y2, const QColor& color);

    void PSet(int x, int y, const QColor& color);

    // Vertical gradient over the rectangle spanned by the two vertices:
    // columns min(x)..max(x)-1, rows min(y)..max(y)-1. Each row has one
    // colour, interpolated from the upper vertex's colour at the top row
    // towards the lower vertex's colour at the lower edge.
    void GradientFill(const TriVertex& v0, const TriVertex& v1);

    // Copies w x h pixels of source from (sx, sy) to (x, y).
    void BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy);

    // As BitBlt, but source pixels of exactly the transparent colour leave
    // the destination as it was.
    void TransparentBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, QRgb transparent);

    // Draws or measures text in rect with the canvas font and text colour,
    // without filling the background. "&x" underlines x and "&&" gives one
    // "&". With DT_WORDBREAK lines break between words to fit the rectangle's
    // width. With DT_CALCRECT nothing is drawn: rect keeps its top-left corner
    // and gets the width of the widest line and the height of all lines.
    // Drawing is clipped to rect. Returns the height of the text.
    int DrawText(const QString& text, Rect& rect, unsigned format);

private:
    QRect deviceRect(int x, int y, int w, int h) const;
    void fillLogical(int x, int y, int w, int h, QRgb color);

    int width_ = 0;
    int height_ = 0;
    qreal scale_ = 1.0;
    QImage image_;
    QColor backColor_ = Qt::white;
    QColor textColor_ = Qt::black;
    QFont font_;
};
