#include "tools/artwork/Artwork.h"

#include <QDir>
#include <QFont>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdio>

namespace artwork {
namespace {

// One share button: its columns [left, right) and its colours. The gaps
// between neighbours hold the strip's hit-test borders (96.1, 170.5, 223.51
// and 256.06 px), each at least two pixels from either button.
struct ShareButton {
    int left;
    int right;
    QRgb colour;
    const char* label;
};

constexpr std::array<ShareButton, 5> kButtons{{
    {0, 94, qRgb(29, 161, 242), "Tweet"},     // Twitter, the widest
    {99, 168, qRgb(59, 89, 152), "Like"},     // Facebook
    {173, 221, qRgb(221, 75, 57), "+1"},      // Google
    {226, 254, qRgb(0, 119, 181), "in"},      // LinkedIn, the narrowest
    {259, 310, qRgb(203, 32, 39), "Pin it"},  // Pinterest
}};
constexpr std::array<double, 4> kBorders{96.1, 170.5, 223.51, 256.06};

constexpr int kStripWidth = 310;
constexpr int kStripHeight = 33;
constexpr int kButtonTop = 5;
constexpr int kButtonHeight = 23;

void drawButton(QPainter& p, const ShareButton& b)
{
    const QRectF box(b.left + 0.5, kButtonTop + 0.5, b.right - b.left - 1, kButtonHeight - 1);
    const QColor base(b.colour);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0.0, base.lighter(135));
    shade.setColorAt(0.5, base);
    shade.setColorAt(1.0, base.darker(115));
    p.setPen(QPen(base.darker(140), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(box, 3.5, 3.5);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::fromLatin1(b.label));
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Reads the strip back as the program will and checks what the hit test
// relies on: every border column is background from top to bottom, and each
// button shows its colour.
bool checkShareStrip(const QString& path)
{
    QImageReader reader(path);
    const QImage img = reader.read().convertToFormat(QImage::Format_RGB32);
    if (img.size() != QSize(kStripWidth, kStripHeight)) {
        std::fprintf(stderr, "share-strip.jpg: unreadable or wrong size\n");
        return false;
    }
    for (double border : kBorders) {
        const int x = int(border);
        for (int y = 0; y < img.height(); ++y) {
            if (!near(img.pixel(x, y), qRgb(255, 255, 255), 24)) {
                std::fprintf(stderr, "share-strip.jpg: border %.2f is not in a gap (row %d)\n", border, y);
                return false;
            }
        }
    }
    for (const ShareButton& b : kButtons) {
        // Just inside the left edge, under the top highlight, away from the label.
        if (!near(img.pixel(b.left + 3, kButtonTop + 16), b.colour, 40)) {
            std::fprintf(stderr, "share-strip.jpg: button \"%s\" lost its colour\n", b.label);
            return false;
        }
    }
    std::printf("share-strip.jpg: %dx%d, borders in gaps\n", img.width(), img.height());
    return true;
}

QPainterPath handPath()
{
    // A pointing hand, index finger up; the fingertip is the hot spot (11, 1).
    QPainterPath finger;
    finger.addRoundedRect(QRectF(8.5, 1, 5.5, 17), 2.75, 2.75);
    QPainterPath knuckles;
    knuckles.addRoundedRect(QRectF(13.5, 9, 4.5, 10), 2.2, 2.2);
    knuckles.addRoundedRect(QRectF(17.5, 10, 4.5, 10), 2.2, 2.2);
    knuckles.addRoundedRect(QRectF(21.5, 11.5, 4.5, 9.5), 2.2, 2.2);
    QPainterPath thumb;
    thumb.moveTo(9, 23);
    thumb.lineTo(4.5, 17.5);
    thumb.cubicTo(3, 15.5, 5.5, 13, 7.5, 14.5);
    thumb.lineTo(10, 17);
    thumb.closeSubpath();
    QPainterPath palm;
    palm.addRoundedRect(QRectF(8, 15, 18, 15), 4, 4);
    return finger.united(knuckles).united(thumb).united(palm).simplified();
}

}  // namespace

bool writeShareStrip(const QString& dir)
{
    QImage img(kStripWidth, kStripHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (const ShareButton& b : kButtons)
            drawButton(p, b);
    }
    const QString path = QDir(dir).filePath(QStringLiteral("share-strip.jpg"));
    if (!img.save(path, "JPEG", 95)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return checkShareStrip(path);
}

bool writeHandCursor(const QString& dir)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPath(handPath());
        // Creases between the folded fingers.
        p.setPen(QPen(Qt::black, 1.0));
        p.drawLine(QPointF(17.75, 12), QPointF(17.75, 17));
        p.drawLine(QPointF(21.75, 13), QPointF(21.75, 18));
    }
    const QString path = QDir(dir).filePath(QStringLiteral("hand-cursor.png"));
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace artwork
