/*
 * Paints the whole widget in the border colour, then the fill over all but its outermost pixels,
 * which leaves a border one pixel wide.
 */
#include "platform/controls/Shape.h"

#include "platform/services/OleColor.h"

#include <QPainter>

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::setFillColor(std::uint32_t oleColor)
{
    fill_ = oleColor;
    update();
}

void Shape::setBorderColor(std::uint32_t oleColor)
{
    border_ = oleColor;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OleColor::toQColor(border_));
    p.fillRect(rect().adjusted(1, 1, -1, -1), OleColor::toQColor(fill_));
}
