#pragma once

#include "controls/button/VistaButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QTimerEvent>
#include <ostream>

// Drives a button from outside, through what its window would send it: mouse,
// focus and timer events, and the public properties. Nothing here reaches
// into the button's private state.
namespace ButtonDriver {

// The hover timer while it runs (a child timer named "Hover"), or nullptr.
inline QTimer* hover(const VistaButton& b)
{
    for (QTimer* t : b.findChildren<QTimer*>(QStringLiteral("Hover"), Qt::FindDirectChildrenOnly)) {
        if (t->isActive())
            return t;
    }
    return nullptr;
}

// One tick of the hover timer, delivered as the event loop delivers it when
// the interval has passed. A stopped timer gets no tick.
inline void hoverTick(VistaButton& b)
{
    if (QTimer* t = hover(b)) {
        QTimerEvent tick(t->timerId());
        QCoreApplication::sendEvent(t, &tick);
    }
}

inline void mouse(VistaButton& b, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, b.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&b, &e);
}
inline void press(VistaButton& b, QPointF at)
{
    mouse(b, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void release(VistaButton& b, QPointF at)
{
    mouse(b, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// The window gives the button the keyboard focus or takes it away.
inline void gotFocus(VistaButton& b)
{
    QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&b, &e);
}
inline void lostFocus(VistaButton& b)
{
    QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&b, &e);
}

// Brings an enabled button in its Normal look to another look the way a
// person would: the pointer moves onto it, presses it, the focus arrives
// (while the pointer is away), or the program disables it. The caller
// checks CurrentState().
inline void showLook(VistaButton& b, VistaButton::ButtonState state)
{
    const QPointF centre(b.width() / 2.0, b.height() / 2.0);
    switch (state) {
    case VistaButton::Normal: break;
    case VistaButton::Hovered: mouse(b, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton); break;
    case VistaButton::Pressed: press(b, centre); break;
    case VistaButton::Focused: gotFocus(b); break;
    case VistaButton::Disabled: b.setEnabledFlag(false); break;
    }
}

// Puts the button on a shown form at the given size, so that resizing
// reaches it as it does in the program.
inline void place(VistaButton& b, int w, int h)
{
    static QWidget* const form = [] {
        auto* f = new QWidget;  // lives until the process ends
        f->resize(200, 100);
        f->show();
        return f;
    }();
    b.setParent(form);
    b.show();
    b.resize(w, h);
}

}  // namespace ButtonDriver

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
