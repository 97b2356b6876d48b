#pragma once

#include "shadow/MessageInterception.h"
#include "shadow/clsShadow.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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

// The message interception's registry as its tests read it: the keys ("h" +
// handle) and thunk addresses in order of registration, nullopt until the
// first subclassing creates it. SubclassOwner names this class a friend;
// nothing in the program uses it.
class InterceptionTestAccess {
public:
    static const std::optional<std::vector<std::pair<QString, std::uintptr_t>>>& registry(const SubclassOwner& owner)
    {
        return owner.registry_;
    }
};

inline const std::optional<std::vector<std::pair<QString, std::uintptr_t>>>& registryOf(const SubclassOwner& owner)
{
    return InterceptionTestAccess::registry(owner);
}
