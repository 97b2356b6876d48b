// Pictures of the products window: three advertising banners, the small
// product box beside the window's heading and the speech-bubble window icon.
// The products are our maker's own inventions.

#include "tools/artwork/Artwork.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QTextOption>

#include <array>
#include <cstdio>
#include <vector>

namespace artwork {
namespace {

// Draws each picture in memory with QPainter and writes it into a directory the caller names.
// writeProductsArtwork drives the work: it keeps the banners' wording in a table, passes each row
// to renderBanner, and hands the finished images to save. The drawing helpers share no state
// beyond the painter passed to them and the constants below. Only the speech bubble takes an extra
// step, through toSixteenColours. The first failed write ends the run and leaves the files already
// written in place.
const QColor kOrange(236, 118, 0);
const QColor kInk(40, 44, 52);
const QColor kGrey(96, 102, 112);
// Qt quietly substitutes another family when this one is not installed, so line breaks and text
// widths depend on the fonts of the machine that draws.
const QString kFamily = QStringLiteral("Open Sans");

enum class Logo { PennantStudio, PennantLite, Brambleclip };

// The table in writeProductsArtwork fills these fields by position, so a field added or moved here
// must be added or moved in each row too.
struct Banner {
    const char* file;
    int width;
    int height;
    Logo logo;
    QString title;
    QString subtitle;
    QString slogan;
    QString paragraph;
    int reserveRight;  // kept clear at the top right (the Close button sits there)
};

QFont font(int pixels, bool bold)
{
    QFont f(kFamily);
    // Pixels rather than points keep the text independent of the screen's DPI; renderBanner sets
    // it in boxes of fixed pixel height.
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The rounded tile behind a product's mark, shaded from top to bottom.
void fillTile(QPainter& p, const QRectF& box, const QColor& top, const QColor& bottom)
{
    QPainterPath tile;
    tile.addRoundedRect(box, box.width() * 0.18, box.width() * 0.18);
    QLinearGradient back(box.topLeft(), box.bottomLeft());
    back.setColorAt(0.0, top);
    back.setColorAt(1.0, bottom);
    p.fillPath(tile, back);
}

// A pennant flying from a pole: the editor's mark. The lite edition's flag
// is outlined instead of filled.
void drawPennant(QPainter& p, const QRectF& box, bool filled)
{
    fillTile(p, box, QColor(38, 132, 170), QColor(18, 78, 118));

    // Coordinates are tenths of the box, so the mark scales with it: an 84 px box gives u = 8.4
    // and puts the pole 25.2 px from the left edge.
    const double u = box.width() / 10.0;
    const QPointF o = box.topLeft();
    p.setPen(QPen(QColor(245, 245, 245), u * 0.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(o + QPointF(3 * u, 1.8 * u), o + QPointF(3 * u, 8.4 * u));
    QPainterPath flag;
    flag.moveTo(o + QPointF(3.3 * u, 2.0 * u));
    flag.quadTo(o + QPointF(6.0 * u, 2.6 * u), o + QPointF(8.2 * u, 3.6 * u));
    flag.quadTo(o + QPointF(6.0 * u, 4.6 * u), o + QPointF(3.3 * u, 5.4 * u));
    flag.closeSubpath();
    // Both pen and brush are set in either case because drawPath uses both; the pole's pale pen
    // would otherwise outline the flag.
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
    } else {
        p.setPen(QPen(kOrange, u * 0.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(flag);
}

// A bramble leaf held by a paper clip: the clipboard keeper's mark.
void drawBrambleclip(QPainter& p, const QRectF& box)
{
    fillTile(p, box, QColor(92, 160, 64), QColor(46, 106, 36));

    const double u = box.width() / 10.0;
    const QPointF o = box.topLeft();
    QPainterPath leaf;
    leaf.moveTo(o + QPointF(2.2 * u, 7.8 * u));
    leaf.cubicTo(o + QPointF(2.0 * u, 4.0 * u), o + QPointF(5.0 * u, 2.0 * u), o + QPointF(8.0 * u, 2.2 * u));
    leaf.cubicTo(o + QPointF(8.0 * u, 5.5 * u), o + QPointF(5.5 * u, 8.0 * u), o + QPointF(2.2 * u, 7.8 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 240, 190));
    p.drawPath(leaf);
    p.setPen(QPen(QColor(46, 106, 36), u * 0.35, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(o + QPointF(2.6 * u, 7.4 * u), o + QPointF(7.2 * u, 2.8 * u));

    QPainterPath clip;
    clip.moveTo(o + QPointF(6.2 * u, 8.6 * u));
    clip.lineTo(o + QPointF(6.2 * u, 3.2 * u));
    // Angles run counter-clockwise from three o'clock, so 180 starts at the left, exactly where
    // the line above ended (6.2, 3.2), and -180 sweeps clockwise over the top to (8.2, 3.2). A
    // start point off the current one would add a joining line.
    clip.arcTo(QRectF(o + QPointF(6.2 * u, 2.2 * u), QSizeF(2.0 * u, 2.0 * u)), 180, -180);
    clip.lineTo(o + QPointF(8.2 * u, 7.8 * u));
    // The lower bend starts at the right (8.2, 7.8) and passes under to (7.0, 7.8), where the
    // inner wire goes up.
    clip.arcTo(QRectF(o + QPointF(7.0 * u, 7.2 * u), QSizeF(1.2 * u, 1.2 * u)), 0, -180);
    clip.lineTo(o + QPointF(7.0 * u, 4.0 * u));
    p.setPen(QPen(QColor(236, 238, 242), u * 0.45, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The leaf's brush is still set, and drawPath would fill even this open path with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

QImage renderBanner(const Banner& b)
{
    QImage img(b.width, b.height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // The cap holds for the taller banners (230 * 0.42 = 96.6, cut to 84), while a height of 177
    // gives 74.34. The text column starts 22 px right of the mark, so it shifts with this size.
    const double logoSize = std::min(84.0, b.height * 0.42);
    const QRectF logo(22, 22, logoSize, logoSize);
    switch (b.logo) {
    case Logo::PennantStudio: drawPennant(p, logo, true); break;
    case Logo::PennantLite: drawPennant(p, logo, false); break;
    case Logo::Brambleclip: drawBrambleclip(p, logo); break;
    }

    const double left = logo.right() + 22;
    const double right = b.width - 24;
    // y runs down the page as a cursor: title at 16, subtitle at 58, rule at 88, slogan at 96,
    // paragraph at 122. Changing one step moves everything after it and shrinks the paragraph.
    double y = 16;

    p.setPen(kOrange);
    p.setFont(font(30, true));
    // Only the title and subtitle give up reserveRight; the rule and the text below use the full
    // width. For the 807 px banner the title gets 783 - 128 - 120 = 535 px.
    const QRectF titleBox(left, y, right - left - b.reserveRight, 42);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, b.title);
    y += 42;

    p.setPen(kGrey);
    p.setFont(font(15, false));
    p.drawText(QRectF(left, y, right - left - b.reserveRight, 22), Qt::AlignLeft | Qt::AlignVCenter, b.subtitle);
    y += 30;

    p.setPen(QPen(QColor(236, 118, 0, 90), 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    y += 8;

    p.setPen(kInk);
    p.setFont(font(15, true));
    p.drawText(QRectF(left, y, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter, b.slogan);
    y += 26;

    p.setPen(kInk);
    p.setFont(font(13, false));
    QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
    wrap.setWrapMode(QTextOption::WordWrap);
    // The paragraph gets what height is left above a 10 px margin: 98 px in a 230 px banner, 45 px
    // in one of 177. Longer wording has to be checked against that.
    p.drawText(QRectF(left, y, right - left, b.height - y - 10), b.paragraph, wrap);
    // Painting must be finished before the image is handed back, as the painter still refers to
    // it.
    p.end();
    return img;
}

// A software box standing at an angle with a disc leaning against it.
QImage renderProductBox()
{
    constexpr int kSize = 32;
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The three faces meet at (18, 12) and share whole edges, so a corner moved in one polygon
    // must move in its neighbours or a gap opens.
    const QPolygonF front{{4, 9}, {18, 12}, {18, 30}, {4, 27}};
    const QPolygonF side{{18, 12}, {27, 7}, {27, 25}, {18, 30}};
    const QPolygonF top{{4, 9}, {13, 4}, {27, 7}, {18, 12}};
    p.setPen(QPen(QColor(20, 52, 96), 0.8));
    QLinearGradient frontFill(QPointF(4, 9), QPointF(18, 30));
    frontFill.setColorAt(0, QColor(66, 140, 214));
    frontFill.setColorAt(1, QColor(28, 84, 160));
    p.setBrush(frontFill);
    p.drawPolygon(front);
    p.setBrush(QColor(22, 66, 126));
    p.drawPolygon(side);
    p.setBrush(QColor(132, 186, 236));
    p.drawPolygon(top);
    // An orange band across the front, the maker's colour.
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // The band drops 3 px over the front's 14, the same slope as the front's top edge, so it
    // appears to lie on the face.
    p.drawPolygon(QPolygonF{{4, 14}, {18, 17}, {18, 20}, {4, 17}});

    const QPointF centre(21.5, 23.5);
    // The last argument is the focal point, moved up and to the left so the highlight sits off
    // centre. It has to stay within the 8 px radius.
    QRadialGradient disc(centre, 8.0, centre + QPointF(-2.5, -2.5));
    disc.setColorAt(0.0, QColor(250, 250, 252));
    disc.setColorAt(0.6, QColor(196, 202, 214));
    disc.setColorAt(1.0, QColor(150, 158, 176));
    p.setPen(QPen(QColor(90, 96, 110), 0.8));
    p.setBrush(disc);
    p.drawEllipse(centre, 7.5, 7.5);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 1.8, 1.8);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A white speech bubble with a blue question mark, drawn at size x size.
QImage renderBubble(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Shapes are laid out on a 32-unit grid and scaled, so size 16 halves them; the outline is
    // kept at 1 px or more, where 1.2 * 0.5 would give 0.6.
    const double s = size / 32.0;

    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5 * s, 2.5 * s, 29 * s, 21 * s), 7 * s, 7 * s);
    QPainterPath tail;
    tail.moveTo(7 * s, 22 * s);
    tail.lineTo(5 * s, 30 * s);
    tail.lineTo(15 * s, 22 * s);
    tail.closeSubpath();
    // Uniting the shapes removes the outline between them. The tail begins at 22, above the body's
    // lower edge at 23.5, so that they overlap.
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(64, 64, 64), std::max(1.0, 1.2 * s)));
    p.setBrush(Qt::white);
    p.drawPath(bubble);

    QFont f(kFamily);
    f.setPixelSize(int(19 * s));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 64, 224));
    p.drawText(QRectF(1.5 * s, 2.5 * s, 29 * s, 21 * s), Qt::AlignCenter, QStringLiteral("?"));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Reduces a picture to 16 colours (one of them transparent), as the old
// icon format kept them: each pixel takes the nearest palette colour after
// being laid on white; pixels less than half covered become transparent.
QImage toSixteenColours(const QImage& source)
{
    // The transparent entry must stay at index 0: the loop below writes 0 for thinly covered
    // pixels and searches for colours from 1. Its red, green and blue equal black's, so a search
    // from 0 would turn black pixels transparent.
    const std::array<QRgb, 16> palette{
        qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),       qRgb(64, 64, 64),    qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(0, 64, 224),    qRgb(0, 0, 128),
        qRgb(64, 120, 240),  qRgb(160, 190, 250), qRgb(224, 232, 252), qRgb(96, 96, 96),
        qRgb(160, 160, 160), qRgb(224, 224, 224), qRgb(32, 48, 120),   qRgb(0, 32, 160),
    };
    QImage out(source.size(), QImage::Format_Indexed8);
    // The colour table must be filled before the loop, since setPixel takes an index here and
    // refuses one outside the table.
    out.setColorCount(int(palette.size()));
    for (int i = 0; i < int(palette.size()); ++i)
        out.setColor(i, palette[std::size_t(i)]);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb px = source.pixel(x, y);
            const int a = qAlpha(px);
            if (a < 128) {
                out.setPixel(x, y, 0);
                continue;
            }
            // Lays one channel on white: black at a = 128 becomes 255 * 127 / 255 = 127, which
            // lands on the 128 grey.
            auto over = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            const int r = over(qRed(px)), g = over(qGreen(px)), b = over(qBlue(px));
            int best = 1;
            // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first
            // candidate is always taken. On a tie the lower index stays.
            int bestDistance = 1 << 30;
            for (int i = 1; i < int(palette.size()); ++i) {
                const QRgb c = palette[std::size_t(i)];
                const int dr = r - qRed(c), dg = g - qGreen(c), db = b - qBlue(c);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            out.setPixel(x, y, uint(best));
        }
    }
    return out;
}

// A quality of -1 leaves the choice to Qt. The directory must already exist, as saving does not
// create it.
bool save(const QImage& img, const QString& dir, const QString& name, const char* format, int quality = -1)
{
    const QString file = QDir(dir).filePath(name);
    if (!img.save(file, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%-24s %dx%d %s\n", qPrintable(name), img.width(), img.height(), format);
    return true;
}

}  // namespace

bool writeProductsArtwork(const QString& dir)
{
    const std::vector<Banner> banners{
        {"banner-top.jpg", 807, 230, Logo::PennantStudio, QStringLiteral("Pennant Text Studio"),
         QStringLiteral("The plain-text editor for people who write all day"),
         QStringLiteral("Open anything. Find everything. Lose nothing."),
         QStringLiteral("Pennant Text Studio opens files of hundreds of megabytes in a blink, keeps every "
                        "unsaved change safe across crashes and restarts, and searches whole folders with "
                        "patterns while you keep typing. Split views, column editing, a distraction-free mode "
                        "and forty colour schemes come built in."),
         120},
        {"banner-middle.jpg", 796, 228, Logo::PennantLite, QStringLiteral("Pennant Text Lite"),
         QStringLiteral("The free edition: small, quick and friendly"),
         QStringLiteral("Everything you need for notes, lists and quick fixes."),
         QStringLiteral("Pennant Text Lite starts in a quarter of a second, remembers where you left off in "
                        "every file and never nags. When your notes grow into projects, move up to Pennant "
                        "Text Studio and keep all your settings."),
         0},
        {"banner-bottom.jpg", 796, 177, Logo::Brambleclip, QStringLiteral("Brambleclip"),
         QStringLiteral("A clipboard that remembers"), QStringLiteral("Copy now, paste whenever."),
         QStringLiteral("Brambleclip keeps the last five hundred things you copied, text and pictures alike, "
                        "and brings any of them back with two keys."),
         0},
    };
    for (const Banner& b : banners) {
        if (!save(renderBanner(b), dir, QString::fromLatin1(b.file), "JPG", 92))
            return false;
    }
    if (!save(renderProductBox(), dir, QStringLiteral("product-box.png"), "PNG"))
        return false;
    // The bubble is drawn anew for each size instead of being scaled down, and reduced to the
    // palette only afterwards, when its smoothed edges are final.
    for (int size : {16, 32}) {
        if (!save(toSixteenColours(renderBubble(size)), dir, QStringLiteral("products-icon-%1.png").arg(size), "PNG"))
            return false;
    }
    return true;
}

}  // namespace artwork
