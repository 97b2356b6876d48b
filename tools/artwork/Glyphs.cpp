#include "tools/artwork/Artwork.h"

#include <QDir>
#include <QVector>

#include <cstdio>

namespace artwork {
namespace {

// The classic 16-colour palette, in its usual order.
enum Pal : int {
    Black,
    Maroon,
    DarkGreen,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Grey,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White,
};

QVector<QRgb> palette16()
{
    return {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
}

QImage blankGlyph()
{
    QImage img(16, 16, QImage::Format_Indexed8);
    img.setColorTable(palette16());
    img.fill(Silver);
    return img;
}

void put(QImage& img, int x, int y, int index)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.setPixel(x, y, uint(index));
}

void hline(QImage& img, int x0, int x1, int y, int index)
{
    for (int x = x0; x <= x1; ++x)
        put(img, x, y, index);
}

// A sheet of paper with its top right corner folded over.
// (x0, y0) is the top left pixel; w and h include the outline.
void sheet(QImage& img, int x0, int y0, int w, int h, int outline, int fold)
{
    const int right = w - 1, bottom = h - 1;
    for (int v = 0; v <= bottom; ++v) {
        for (int u = 0; u <= right; ++u) {
            int c = White;
            if (u >= right - fold && v <= fold) {
                // Corner square: cut away above the diagonal, the folded flap
                // below it, edged by the two creases.
                const int a = u - (right - fold);
                if (a > v)
                    continue;
                if (a == v || a == 0 || v == fold)
                    c = outline;
            } else if (u == 0 || u == right || v == 0 || v == bottom) {
                c = outline;
            }
            put(img, x0 + u, y0 + v, c);
        }
    }
}

QImage copyGlyph()
{
    QImage img = blankGlyph();
    // Back sheet, black; only its left strip shows past the front one.
    sheet(img, 1, 0, 9, 12, Black, 3);
    for (int y : {3, 5, 7, 9})
        hline(img, 3, 5, y, Grey);
    // Front sheet, dark blue, over the lower right.
    sheet(img, 6, 4, 9, 12, Navy, 3);
    hline(img, 8, 10, 7, Grey);
    hline(img, 8, 12, 9, Grey);
    hline(img, 8, 11, 11, Grey);
    hline(img, 8, 12, 13, Grey);
    return img;
}

QImage pasteGlyph()
{
    QImage img = blankGlyph();
    // Clipboard board: black outline, olive face with a grey inner edge.
    const int bx0 = 1, by0 = 2, bx1 = 11, by1 = 14;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            int c = Olive;
            if (x == bx0 || x == bx1 || y == by0 || y == by1)
                c = Black;
            else if (x == bx0 + 1 || y == by0 + 1)
                c = Grey;  // bevel catching the light
            put(img, x, y, c);
        }
    // Clip at the top centre: yellow with a black rim and a dark slot.
    hline(img, 4, 8, 0, Black);
    for (int y = 1; y <= 3; ++y) {
        put(img, 3, y, Black);
        put(img, 9, y, Black);
        hline(img, 4, 8, y, Yellow);
    }
    hline(img, 3, 9, 4, Black);
    hline(img, 5, 7, 1, Black);
    // Paper laid over the lower right of the board.
    sheet(img, 6, 5, 9, 11, Navy, 3);
    hline(img, 8, 10, 8, Grey);
    hline(img, 8, 12, 10, Grey);
    hline(img, 8, 11, 12, Grey);
    return img;
}

bool saveGlyph(const QImage& img, const QString& dir, const char* name)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelIndex(x, y) == Green) {
                // Pure green is the transparency key for these bitmaps.
                std::fprintf(stderr, "%s: mask colour at %d,%d\n", name, x, y);
                return false;
            }
    const QString file = QDir(dir).filePath(QString::fromLatin1(name));
    if (!img.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%-15s 16x16 16-colour\n", name);
    return true;
}

}  // namespace

bool writeGlyphs(const QString& dir)
{
    return saveGlyph(copyGlyph(), dir, "copy.png") && saveGlyph(pasteGlyph(), dir, "paste.png");
}

}  // namespace artwork
