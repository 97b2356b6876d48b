#pragma once

#include "controls/button/VistaButton.h"

#include <QString>
#include <QTimer>
#include <ostream>

// Reaches into a button the way its host would: the notifications in the
// host's terms, the hover timer, and the redraw and region counters.
struct VistaButtonProbe {
    static int redraws(const VistaButton& b) { return b.redrawCount_; }
    static int regions(const VistaButton& b) { return b.regionCount_; }
    static QTimer* hover(const VistaButton& b) { return b.hover_; }
    static void hoverTick(VistaButton& b) { b.onHoverTimer(); }
    static void mouseDown(VistaButton& b, int button, int shift, float x, float y)
    {
        b.onMouseDown(button, shift, x, y);
    }
    static void mouseMove(VistaButton& b, int button, int shift, float x, float y)
    {
        b.onMouseMove(button, shift, x, y);
    }
    static void mouseUp(VistaButton& b, int button, int shift, float x, float y) { b.onMouseUp(button, shift, x, y); }
    static void gotFocus(VistaButton& b) { b.onGotFocus(); }
    static void lostFocus(VistaButton& b) { b.onLostFocus(); }
    static void setPressed(VistaButton& b, bool pressed) { b.isPressed_ = pressed; }
    static void setState(VistaButton& b, VistaButton::ButtonState s) { b.SetState(s); }
    static void redraw(VistaButton& b) { b.Redraw(); }

    // Puts the button on a shown form at the given size, so that resizing
    // reaches it as it does in the program.
    static void place(VistaButton& b, int w, int h)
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
};

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
