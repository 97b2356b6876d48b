#pragma once

#include <QAccessible>
#include <QRect>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWidget>

// What a control that is no Qt button needs to be a keyboard stop (a link
// label, a readable picture).

// Makes w reached with Tab, or not, and drops the accessible interface made
// for it before, so that the next query makes the one that fits it now.
inline void setKeyboardStop(QWidget* w, bool stop)
{
    w->setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(w))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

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
