#pragma once

#include <Qt>

// The host's click rule, shared by every control that raises Click: a left
// press and then a left release inside the control make one click; the
// release that ends a double-click makes none.
class ClickRule {
public:
    void press(Qt::MouseButton button)
    {
        if (button == Qt::LeftButton)
            armed_ = true;
    }
    void doubleClicked() { armed_ = false; }
    // Whether this release completes a click.
    bool release(Qt::MouseButton button, bool inside)
    {
        if (button != Qt::LeftButton)
            return false;
        const bool armed = armed_;
        armed_ = false;
        return armed && inside;
    }

private:
    bool armed_ = false;
};

// The keys that press a focused control as a click does: Space and Enter
// (Return, or the keypad's Enter).
inline bool isPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}
