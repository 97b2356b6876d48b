#pragma once

#include "shadow/MessageInterception.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

// A soft drop shadow for one form: a strip along its right edge and one
// along its bottom edge, both shifted by Depth, kept in step with the form
// through its intercepted window messages. Where per-pixel-alpha windows
// cannot be shown it shows nothing and reports nothing.
class clsShadow final : public SubclassOwner {
public:
    clsShadow();
    ~clsShadow() override;

    std::uint32_t Color() const { return m_Color; }
    void setColor(std::uint32_t value);
    std::int32_t Depth() const { return m_Depth; }
    void setDepth(std::int32_t value);
    std::uint8_t Transparency() const { return m_Transparency; }
    void setTransparency(std::uint8_t value);

    // Attaches the shadow to form; True when attached.
    bool Shadow(QWidget* form);

    // The premultiplied pixel for alpha a (0 to 255) in colour (0x00BBGGRR),
    // as a 32-bit word whose bytes in memory order are blue, green, red, alpha.
    static std::uint32_t ShadePixel(std::uint32_t color, int a);

protected:
    std::span<const Handler> zHandlers() const override;

private:
    // Tests read the state below through tests/shadow/ShadowTestAccess.h.
    friend class ShadowTestAccess;

    enum class Strip { Right, Bottom };

    void CheckSupport();
    bool CheckTheme() const;
    void CreateShadowWindows();
    void RenderStrip(int left, int top, int W, int H, Strip which);
    void RenderShadows();
    void ShowShadows(bool show, bool force);
    void FollowForm();
    // Runs the support test; strips are created or destroyed when its
    // answer changed.
    void FollowSupport();
    // The message handler; the last of the declared handlers (ordinal 1).
    void OnFormMessage(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM wParam,
                       LPARAM lParam, std::intptr_t& lParamUser);

    std::uint32_t m_Color = 0;
    std::int32_t m_Depth = 0;
    std::uint8_t m_Transparency = 0;
    bool m_Supported = false;
    bool m_RoundedCorner = false;
    bool m_ThemeAware = false;
    bool m_Shown = false;
    std::int32_t m_LastWidth = 0;
    std::int32_t m_LastHeight = 0;
    HWND m_hWndBottom = 0;
    HWND m_hWndRight = 0;
    HWND m_hWndForm = 0;
    WINDOWPOS m_FormPos{};
};
