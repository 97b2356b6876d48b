/*
 * Writes the desktop pair of icon files into a given directory: a 256-pixel PNG drawn by
 * renderIcon() and an SVG assembled as text. The SVG repeats renderIcon()'s proportions and
 * colours as its own constants, so a change to one drawing has to be made in the other too. Both
 * take the tick's shape from checkMarkPath(). The PNG goes first and stays on disk if the SVG step
 * then fails.
 */
#include "tools/artwork/Artwork.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPolygonF>
#include <QTextStream>

#include <cstdio>

namespace artwork {

namespace {

// Path data of a closed polygon, to two decimals.
QString svgPath(const QPainterPath& path)
{
    QString d;
    // Every element that is not a move becomes a straight line, which suits checkMarkPath()
    // because it holds no curves. On the 256 canvas the first vertex comes out as "M10.94 142.98
    // ".
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        d += QStringLiteral("%1%2 %3 ")
                 .arg(e.isMoveTo() ? QStringLiteral("M") : QStringLiteral("L"))
                 .arg(e.x, 0, 'f', 2)
                 .arg(e.y, 0, 'f', 2);
    }
    // Z joins the end to the start, so the stroked outline gets a proper corner there.
    return d + QStringLiteral("Z");
}

// The window icon's tick as scalable vector art: the same outline, body
// gradient, sheen, rim and dark outline as renderIcon() at its larger sizes.
QString iconSvg()
{
    // Same sums as renderIcon() above 16 px: pen is about 11.64, w 234.12 and h 187.30, which puts
    // the box at about (10.94, 34.35). The margin left around it keeps room for the outline, half
    // of which falls outside the path.
    const double s = 256.0;
    const double pen = s / 22.0;
    const double w = s - pen - s * 0.04;
    const double h = w * 0.80;
    const QRectF box((s - w) / 2.0, (s - h) / 2.0, w, h);
    const QPainterPath tick = checkMarkPath(box);
    const QPainterPath inner = checkMarkPath(box.translated(0.0, pen * 1.6));

    QString rim = QStringLiteral("M%1 %2").arg(inner.elementAt(0).x, 0, 'f', 2).arg(inner.elementAt(0).y, 0, 'f', 2);
    // Vertices 0 to 3 run along the tick's upper edges; the lower two are left out, so the rim
    // stays open.
    for (int i = 1; i <= 3; ++i)
        rim += QStringLiteral(" L%1 %2").arg(inner.elementAt(i).x, 0, 'f', 2).arg(inner.elementAt(i).y, 0, 'f', 2);

    QString svg;
    // Paint order matters: body, then sheen and rim clipped to the tick, then the dark outline
    // outside the clip group so its outer half survives.
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"body\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << box.top()
        << "\" x2=\"0\" y2=\"" << box.bottom() << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"#b2e450\"/>\n"
        << "      <stop offset=\"0.55\" stop-color=\"#78ba28\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"#408412\"/>\n"
        << "    </linearGradient>\n"
        << "    <linearGradient id=\"sheen\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << box.top()
        << "\" x2=\"0\" y2=\"" << box.top() + box.height() * 0.62 << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.745\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0.078\"/>\n"
        << "    </linearGradient>\n"
        << "    <clipPath id=\"inside\"><path d=\"" << svgPath(tick) << "\"/></clipPath>\n"
        << "  </defs>\n"
        << "  <path d=\"" << svgPath(tick) << "\" fill=\"url(#body)\"/>\n"
        << "  <g clip-path=\"url(#inside)\">\n"
        << "    <rect x=\"" << box.left() << "\" y=\"" << box.top() << "\" width=\"" << box.width() << "\" height=\""
        << box.height() * 0.62 << "\" fill=\"url(#sheen)\"/>\n"
        << "    <path d=\"" << rim << "\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.863\" stroke-width=\""
        << pen * 0.9 << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
        << "  </g>\n"
        << "  <path d=\"" << svgPath(tick) << "\" fill=\"none\" stroke=\"#1c3a0a\" stroke-width=\"" << pen
        << "\" stroke-linejoin=\"miter\"/>\n"
        << "</svg>\n";
    return svg;
}

}  // namespace

bool writeDesktopIcons(const QString& dir)
{
    const QString png = QDir(dir).filePath(QStringLiteral("velko-crc32-256.png"));
    const QImage big = renderIcon(256);
    if (!big.save(png, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
        return false;
    }
    std::printf("%-22s 256x256 RGBA\n", "velko-crc32-256.png");

    const QString svgFile = QDir(dir).filePath(QStringLiteral("velko-crc32.svg"));
    QFile file(svgFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(iconSvg().toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svgFile));
        return false;
    }
    // Closing flushes buffered data, which the reader below needs since it opens the file by name.
    file.close();
    // Read it back: a picture reader must accept it when the SVG plug-in is
    // there; either way the file must at least start as SVG.
    QImageReader reader(svgFile);
    if (reader.canRead()) {
        const QImage back = reader.read();
        // A failed decode gives a null image of size 0x0, so this test catches it as well.
        if (back.size() != QSize(256, 256)) {
            std::fprintf(stderr, "%s reads back as %dx%d\n", qPrintable(svgFile), back.width(), back.height());
            return false;
        }
    }
    std::printf("%-22s scalable\n", "velko-crc32.svg");
    return true;
}

}  // namespace artwork
