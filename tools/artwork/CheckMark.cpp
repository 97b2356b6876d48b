#include "tools/artwork/Artwork.h"

#include <QPointF>
#include <QPolygonF>

namespace artwork {

QPainterPath checkMarkPath(const QRectF& box)
{
    // A thick tick: short arm down to the bottom vertex, long arm up to the
    // top right corner. Coordinates are fractions of the box.
    static constexpr QPointF unit[] = {
        {0.00, 0.58},  // short arm, outer end
        {0.17, 0.40},  // short arm, inner end
        {0.39, 0.63},  // notch where the arms meet
        {0.83, 0.00},  // long arm, upper end
        {1.00, 0.17},  // long arm, outer end
        {0.39, 1.00},  // bottom vertex
    };
    QPolygonF poly;
    for (const QPointF& p : unit)
        poly << QPointF(box.left() + p.x() * box.width(), box.top() + p.y() * box.height());
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

}  // namespace artwork
