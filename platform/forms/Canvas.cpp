/*
 * Draws into an RGB32 image addressed in logical pixels. Lines, points, gradients and image copies
 * all end in fillLogical, which turns a logical rectangle into device pixels and writes them
 * directly; text goes through QPainter instead, which applies the image's device pixel ratio
 * itself. DrawText first resolves the "&" prefixes, then breaks the text into lines, and only then
 * measures or paints, so both uses share one layout. Resizing makes a new image and loses what was
 * drawn.
 */
#include "platform/forms/Canvas.h"

#include <QFontMetrics>
#include <QList>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Text with its "&" prefixes resolved: the characters to show and the
// positions (in the shown text) of the characters to underline.
struct PrefixedText {
    QString text;
    QList<int> underlined;
};

// "&Save && Exit" becomes "Save & Exit" with position 0 underlined. Positions count characters
// already put out, so the dropped "&" signs do not shift them.
PrefixedText resolvePrefixes(const QString& source)
{
    PrefixedText out;
    out.text.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'&' && i + 1 < source.size()) {
            const QChar next = source.at(i + 1);
            if (next != u'&')
                out.underlined.append(int(out.text.size()));
            out.text.append(next);
            ++i;
        } else {
            out.text.append(c);  // a lone "&" at the end is shown as it is
        }
    }
    return out;
}

struct TextLine {
    int start = 0;
    int length = 0;
};

// Breaks one paragraph [begin, end) of text into lines no wider than
// maxWidth, breaking only between words; a word wider than maxWidth stands
// on a line of its own. The spaces at a break belong to no line.
void breakParagraph(const QString& text, int begin, int end, const QFontMetrics& fm, int maxWidth,
                    QList<TextLine>& lines)
{
    // An empty paragraph still yields a line, so blank lines keep their height.
    if (begin == end) {
        lines.append({begin, 0});
        return;
    }
    int pos = begin;
    while (pos < end) {
        // -1 means no word has been accepted on this line yet. The first word is then taken even
        // if too wide, which guarantees that each line moves forward.
        int lineEnd = -1;
        int scan = pos;
        for (;;) {
            int e = scan;
            while (e < end && text.at(e) == u' ')
                ++e;
            while (e < end && text.at(e) != u' ')
                ++e;
            if (e == scan)
                break;
            // The width is measured from the line's start, not added up word by word. If "one two"
            // fits and "one two three" does not, the lines are {0, 7} and {8, 5}.
            const int w = fm.horizontalAdvance(text.mid(pos, e - pos));
            if (w > maxWidth && lineEnd != -1)
                break;
            lineEnd = e;
            scan = e;
            if (w > maxWidth || e >= end)
                break;
        }
        lines.append({pos, lineEnd - pos});
        pos = lineEnd;
        while (pos < end && text.at(pos) == u' ')
            ++pos;
    }
}

QList<TextLine> layoutLines(const QString& text, const QFontMetrics& fm, int maxWidth, bool wordBreak)
{
    QList<TextLine> lines;
    int begin = 0;
    const int n = int(text.size());
    // Running to i == n lets the end of the text close the last line. "a\r\nb" gives two lines,
    // and "a\n" gives "a" and an empty one.
    for (int i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
            continue;
        if (wordBreak)
            breakParagraph(text, begin, i, fm, maxWidth, lines);
        else
            lines.append({begin, i - begin});
        if (i + 1 < n && text.at(i) == u'\r' && text.at(i + 1) == u'\n')
            ++i;
        begin = i + 1;
    }
    return lines;
}

// Text is laid out at the logical resolution (96 dots per inch) whatever the
// device scale, so the caption sits at the same place on every screen.
QFontMetrics logicalMetrics(const QFont& font)
{
    static const QImage reference(1, 1, QImage::Format_RGB32);
    return QFontMetrics(font, &reference);
}

}  // namespace

Canvas::Canvas(int width, int height, qreal scale)
{
    resize(width, height, scale);
}

void Canvas::resize(int width, int height, qreal scale)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    scale_ = scale > 0 ? scale : 1.0;
    const int dw = int(std::lround(width_ * scale_));
    const int dh = int(std::lround(height_ * scale_));
    // The image has at least one device pixel each way even when the logical size is zero, since a
    // QImage without size is null and cannot be painted on.
    image_ = QImage(std::max(dw, 1), std::max(dh, 1), QImage::Format_RGB32);
    image_.setDevicePixelRatio(scale_);
    Cls();
}

QRect Canvas::deviceRect(int x, int y, int w, int h) const
{
    // Both edges are rounded, rather than one edge and the width, so neighbours meet without gap
    // or overlap: at scale 1.5 logical columns 0, 1 and 2 cover device columns 0-1, 2 and 3-4.
    const int left = int(std::lround(x * scale_));
    const int top = int(std::lround(y * scale_));
    const int right = int(std::lround((x + w) * scale_));
    const int bottom = int(std::lround((y + h) * scale_));
    return QRect(left, top, right - left, bottom - top).intersected(image_.rect());
}

void Canvas::fillLogical(int x, int y, int w, int h, QRgb color)
{
    if (w <= 0 || h <= 0 || image_.isNull())
        return;
    // A rectangle wholly outside the image comes back empty, with its bottom above its top, so the
    // loop does not run.
    const QRect r = deviceRect(x, y, w, h);
    for (int dy = r.top(); dy <= r.bottom(); ++dy) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(dy));
        // QRect's right() is the last column inside, while std::fill stops before its end, hence
        // the + 1.
        std::fill(row + r.left(), row + r.right() + 1, color);
    }
}

QRgb Canvas::pixel(int x, int y) const
{
    const QRect r = deviceRect(x, y, 1, 1);
    // Outside the image the answer is 0, whose alpha of 0 sets it apart from any pixel of the
    // image, as those read as opaque.
    if (r.isEmpty())
        return 0;
    return image_.pixel(r.topLeft());
}

void Canvas::Cls()
{
    if (!image_.isNull())
        image_.fill(backColor_.rgb());
}

void Canvas::Line(int x1, int y1, int x2, int y2, const QColor& color)
{
    const int left = std::min(x1, x2);
    const int right = std::max(x1, x2);
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    const QRgb c = color.rgb();
    // Both corners belong to the box, hence the + 1: from x 2 to 5 is four pixels. When the points
    // share a row, the four fills fall on that same row.
    fillLogical(left, top, right - left + 1, 1, c);
    fillLogical(left, bottom, right - left + 1, 1, c);
    fillLogical(left, top, 1, bottom - top + 1, c);
    fillLogical(right, top, 1, bottom - top + 1, c);
}

void Canvas::PSet(int x, int y, const QColor& color)
{
    fillLogical(x, y, 1, 1, color.rgb());
}

void Canvas::GradientFill(const TriVertex& v0, const TriVertex& v1)
{
    const TriVertex* upper = &v0;
    const TriVertex* lower = &v1;
    if (upper->y > lower->y)
        std::swap(upper, lower);
    const int x0 = std::min(v0.x, v1.x);
    const int x1 = std::max(v0.x, v1.x);
    const int y0 = upper->y;
    const int y1 = lower->y;
    // Besides skipping empty areas, this keeps span above zero for the division below.
    if (x0 >= x1 || y0 >= y1)
        return;
    const qint64 span = y1 - y0;
    auto channel = [&](std::uint16_t top, std::uint16_t bottom, int y) {
        // Channels are interpolated at 16 bits and cut to 8 only at the end. From 65280 down to 0
        // over four rows this gives 255, 191, 127 and 63; the lower colour itself belongs to the
        // excluded row y1.
        const qint64 value = qint64(top) + (qint64(bottom) - qint64(top)) * (y - y0) / span;
        return int(value >> 8);
    };
    for (int y = y0; y < y1; ++y) {
        const QRgb c = qRgb(channel(upper->red, lower->red, y), channel(upper->green, lower->green, y),
                            channel(upper->blue, lower->blue, y));
        fillLogical(x0, y, x1 - x0, 1, c);
    }
}

void Canvas::BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy)
{
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Positions outside the source are skipped, leaving the destination there as it was.
            if (!source.valid(sx + i, sy + j))
                continue;
            // The source's alpha is replaced by full opacity, so pixels are copied and not
            // blended. Each one fills a whole logical pixel, a 2 x 2 block at scale 2.
            fillLogical(x + i, y + j, 1, 1, source.pixel(sx + i, sy + j) | 0xFF000000u);
        }
    }
}

void Canvas::TransparentBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, QRgb transparent)
{
    // Alpha is left out of the comparison, so only the red, green and blue values decide what is
    // transparent.
    const QRgb key = transparent & 0x00FFFFFFu;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (!source.valid(sx + i, sy + j))
                continue;
            const QRgb p = source.pixel(sx + i, sy + j);
            if ((p & 0x00FFFFFFu) == key)
                continue;
            fillLogical(x + i, y + j, 1, 1, p | 0xFF000000u);
        }
    }
}

int Canvas::DrawText(const QString& text, Rect& rect, unsigned format)
{
    const PrefixedText shown = resolvePrefixes(text);
    if (shown.text.isEmpty()) {
        if (format & DT_CALCRECT) {
            rect.right = rect.left;
            rect.bottom = rect.top;
        }
        return 0;
    }
    const QFontMetrics fm = logicalMetrics(font_);
    // The rectangle's width is the limit for word breaking, so a caller that measures with
    // DT_WORDBREAK must set left and right beforehand.
    const QList<TextLine> lines = layoutLines(shown.text, fm, rect.right - rect.left, (format & DT_WORDBREAK) != 0);
    const int lineHeight = fm.height();
    const int textHeight = lineHeight * int(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(shown.text.mid(line.start, line.length)));
        // With word breaking the result may be narrower than the width given, or wider if a single
        // word did not fit.
        rect.right = rect.left + widest;
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }

    if (image_.isNull())
        return textHeight;
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    p.setFont(font_);
    p.setPen(textColor_);
    const int underlineThickness = std::max(1, fm.lineWidth());
    int top = rect.top;
    for (const TextLine& line : lines) {
        const QString lineText = shown.text.mid(line.start, line.length);
        const int lineWidth = fm.horizontalAdvance(lineText);
        // A centred line wider than the rectangle starts left of it and is clipped at both sides:
        // 60 in a width of 50 starts at -5.
        const int x = (format & DT_CENTER) ? rect.left + (rect.right - rect.left - lineWidth) / 2 : rect.left;
        const int baseline = top + fm.ascent();
        p.drawText(QPoint(x, baseline), lineText);
        for (int u : shown.underlined) {
            // Underline positions refer to the whole text, so those belonging to other lines are
            // passed over.
            if (u < line.start || u >= line.start + line.length)
                continue;
            const int offset = u - line.start;
            const int ux = x + fm.horizontalAdvance(lineText.left(offset));
            const int uw = fm.horizontalAdvance(lineText.mid(offset, 1));
            p.fillRect(QRect(ux, baseline + std::max(1, fm.underlinePos()), uw, underlineThickness), textColor_);
        }
        top += lineHeight;
    }
    return textHeight;
}
