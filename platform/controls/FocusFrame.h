#pragma once

#include <QRect>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWidget>

// The style's focus frame around area of w, drawn over what w painted: the
// one mark of the keyboard on a control that has no focus look of its own.
inline void drawFocusFrame(QWidget* w, const QRect& area)
{
    QStylePainter p(w);
    QStyleOptionFocusRect focus;
    focus.initFrom(w);
    focus.rect = area;
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}
