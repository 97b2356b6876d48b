#pragma once

#include "shadow/clsShadow.h"

// The shadow's state as its tests read it: what it found the display able
// to do and the strips it made. clsShadow names this class a friend; nothing
// in the program uses it.
class ShadowTestAccess {
public:
    explicit ShadowTestAccess(const clsShadow& shadow) : shadow_(shadow) {}

    bool isSupported() const { return shadow_.m_Supported; }
    bool hasRoundedCorner() const { return shadow_.m_RoundedCorner; }
    bool isShown() const { return shadow_.m_Shown; }
    HWND rightStrip() const { return shadow_.m_hWndRight; }
    HWND bottomStrip() const { return shadow_.m_hWndBottom; }
    HWND form() const { return shadow_.m_hWndForm; }

private:
    const clsShadow& shadow_;
};

inline ShadowTestAccess shadowState(const clsShadow& shadow)
{
    return ShadowTestAccess(shadow);
}
