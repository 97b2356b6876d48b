#include "tools/artwork/Artwork.h"

#include <QColor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <cmath>
#include <cstdio>

namespace artwork {

QImage renderIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);

    const double s = size;
    // Outline weight grows with the size but never drops below a pixel.
    const double pen = std::max(1.0, s / 22.0);
    // The tick is a little wider than tall; centre it in the square.
    const double w = s - pen - (size <= 16 ? 0.0 : s * 0.04);
    const double h = w * 0.80;
    QRectF box((s - w) / 2.0, (s - h) / 2.0, w, h);
    QPainterPath path = checkMarkPath(box);
    if (size <= 16) {
        // At 16 px a free-form tick turns to mush; with both arms at exactly
        // 45 degrees and corners on whole pixels the edges step cleanly.
        const QPolygonF tick{{1, 9}, {3, 7}, {6, 10}, {13, 3}, {15, 5}, {6, 14}};
        path = QPainterPath();
        path.addPolygon(tick);
        path.closeSubpath();
        box = tick.boundingRect();
    }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    QLinearGradient body(box.topLeft(), box.bottomLeft());
    body.setColorAt(0.0, QColor(178, 228, 80));
    body.setColorAt(0.55, QColor(120, 186, 40));
    body.setColorAt(1.0, QColor(64, 132, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(path);

    // Gloss: a pale sheen over the top of the tick.
    p.save();
    p.setClipPath(path);
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.top() + box.height() * 0.62));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 190));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 20));
    p.setBrush(sheen);
    p.drawRect(QRectF(box.left(), box.top(), box.width(), box.height() * 0.62));
    if (size >= 32) {
        // A bright rim just inside the upper edges, like the banner tick.
        const QPainterPath inner = checkMarkPath(box.translated(0.0, pen * 1.6));
        QPainterPath rim;
        rim.moveTo(inner.elementAt(0));
        rim.lineTo(inner.elementAt(1));
        rim.lineTo(inner.elementAt(2));
        rim.lineTo(inner.elementAt(3));
        p.setPen(QPen(QColor(255, 255, 255, 220), pen * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rim);
    }
    p.restore();

    p.setPen(QPen(QColor(28, 58, 10), pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.end();

    return img.convertToFormat(QImage::Format_ARGB32);
}

bool writeIcons(const QString& dir)
{
    for (int size : {16, 32, 48, 128}) {
        const QImage img = renderIcon(size);
        const QString name = QStringLiteral("icon-%1.png").arg(size);
        const QString file = QDir(dir).filePath(name);
        if (!img.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%-15s %dx%d RGBA\n", qPrintable(name), size, size);
    }
    return true;
}

}  // namespace artwork
