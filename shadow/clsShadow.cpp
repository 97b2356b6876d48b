#include "shadow/clsShadow.h"

#include "platform/messages/LayeredWindow.h"
#include "platform/services/DisplayInfo.h"
#include "platform/services/SysColor.h"

#include <QVariant>
#include <cmath>
#include <cstring>

clsShadow::clsShadow()
{
    CheckSupport();
    m_Depth = 7;
    m_Transparency = 140;
}

clsShadow::~clsShadow()
{
    ssc_ReleaseAll();
    if (m_hWndRight != 0) {
        if (WindowHandles::IsWindow(m_hWndRight))
            DestroyWindow(m_hWndRight);
        if (WindowHandles::IsWindow(m_hWndBottom))
            DestroyWindow(m_hWndBottom);
    }
}

void clsShadow::setColor(std::uint32_t value)
{
    const std::uint32_t color = (value & 0x80000000u) ? GetSysColor(int(value & 0x7FFFFFFFu)) : value;
    if (color == m_Color)
        return;
    m_Color = color;
    RenderShadows();
}

void clsShadow::setDepth(std::int32_t value)
{
    if (value == m_Depth)
        return;
    m_Depth = value;
    RenderShadows();
}

void clsShadow::setTransparency(std::uint8_t value)
{
    if (value == m_Transparency)
        return;
    m_Transparency = value;
    RenderShadows();
}

bool clsShadow::Shadow(QWidget* form)
{
    if (m_hWndForm != 0) {
        zReport(QStringLiteral("Shadow"), QStringLiteral("Only a single form per cShadow instance is allowed"));
        return false;
    }
    // Per-pixel alpha comes and goes with the desktop's compositing manager,
    // so an object that cannot show its strips yet still listens to the
    // form: a display change that makes them possible creates them.
    const bool listenOnly = !m_Supported;
    m_hWndForm = WindowHandles::handleOf(form);
    if (!ssc_Subclass(m_hWndForm, 0, 1, nullptr, nullptr, false))
        return false;
    QVariantList messages{int(WM_WINDOWPOSCHANGED), int(WM_SIZE), int(WM_DISPLAYCHANGE)};
    if (m_ThemeAware || listenOnly)
        messages << int(WM_THEMECHANGED);
    for (const QVariant& message : messages)
        ssc_HookMessages(m_hWndForm, MSG_BEFORE, QVariantList{message});
    if (listenOnly)
        return false;
    CreateShadowWindows();
    return true;
}

std::uint32_t clsShadow::ShadePixel(std::uint32_t color, int a)
{
    const double f = a / 255.0;
    // std::nearbyint rounds half to even, as every round() of the program.
    const auto channel = [f](std::uint32_t c) { return std::uint32_t(std::nearbyint(double(c & 0xFF) * f)); };
    const std::uint32_t blue = channel(color >> 16);
    const std::uint32_t green = channel(color >> 8);
    const std::uint32_t red = channel(color);
    return std::uint32_t(a & 0xFF) << 24 | red << 16 | green << 8 | blue;
}

// The declared handlers, in order; the message handler is the last.
std::span<const SubclassOwner::Handler> clsShadow::zHandlers() const
{
    static constexpr Handler handlers[] = {[](SubclassOwner& owner, bool bBefore, bool& bHandled, LRESULT& lReturn,
                                              HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                              std::intptr_t& lParamUser) {
        static_cast<clsShadow&>(owner).OnFormMessage(bBefore, bHandled, lReturn, hWnd, uMsg, wParam, lParam,
                                                     lParamUser);
    }};
    return handlers;
}

// Per-pixel alpha stands for the system version test; a desktop with visual
// styles is what the later versions were, so the style is always tested.
void clsShadow::CheckSupport()
{
    m_Supported = false;
    const auto display = DisplayInfoService::current();
    if (!display->perPixelAlphaWindows())
        return;
    m_ThemeAware = true;
    m_RoundedCorner = CheckTheme();
    m_Supported = display->bitsPerPixel() >= 16;
}

bool clsShadow::CheckTheme() const
{
    const QString name = DisplayInfoService::current()->visualStyleName();
    return name.compare(QLatin1String("Luna"), Qt::CaseInsensitive) == 0;
}

void clsShadow::CreateShadowWindows()
{
    m_hWndRight = CreateLayeredPopup(m_hWndForm);
    m_hWndBottom = CreateLayeredPopup(m_hWndForm);
    // New strips are empty and hidden: forgetting what the old ones showed
    // makes the form's next position report draw and show them, also when
    // they were created while the form was minimised or hidden.
    m_Shown = false;
    m_LastWidth = 0;
    m_LastHeight = 0;
}

void clsShadow::RenderStrip(int left, int top, int W, int H, Strip which)
{
    const HWND window = which == Strip::Right ? m_hWndRight : m_hWndBottom;
    // A strip of no area (Depth 0 or less, or a form narrower than Depth)
    // has nothing to draw; it stays empty and is never shown.
    if (W <= 0 || H <= 0) {
        UpdateLayeredWindow(window, QPoint(left, top), QImage(), m_Transparency);
        return;
    }
    QImage bitmap(W, H, QImage::Format_ARGB32_Premultiplied);
    // A bitmap that cannot be had (a huge Depth) leaves the strip empty.
    if (bitmap.isNull()) {
        UpdateLayeredWindow(window, QPoint(left, top), QImage(), m_Transparency);
        return;
    }
    // Row r counts from the bottom of the strip, as in a bottom-up bitmap.
    const auto pixel = [&](int j, int r) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(bitmap.scanLine(H - 1 - r))[j];
    };
    if (which == Strip::Right) {
        for (int r = 0; r < H; ++r) {
            int rowAlpha;
            if (r < W)
                rowAlpha = r * 255 / W;
            else if (r < H - W)
                rowAlpha = 255;
            else
                rowAlpha = (H - r) * 255 / W;
            for (int j = 0; j < W; ++j)
                pixel(j, r) = ShadePixel(m_Color, (W - j) * rowAlpha / W);
        }
        if (m_RoundedCorner) {
            static constexpr int kCorner[12][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2},
                                                   {2, 2}, {3, 2}, {1, 3}, {2, 3}, {1, 4}, {1, 5}};
            for (const auto& [dx, dy] : kCorner) {
                const int j = W - dx, r = H - dy;
                if (j >= 0 && r >= 0)
                    pixel(j, r) = 0;
            }
        }
    } else {
        for (int j = 0; j < W; ++j) {
            const int columnAlpha = j < H ? j * 255 / H : 255;
            for (int r = 0; r < H; ++r)
                pixel(j, r) = ShadePixel(m_Color, columnAlpha * r / H);
        }
    }
    UpdateLayeredWindow(window, QPoint(left, top), bitmap, m_Transparency);
}

void clsShadow::RenderShadows()
{
    if (!m_Supported || !WindowHandles::IsWindowVisible(m_hWndForm))
        return;
    const int D = m_Depth;
    const auto& p = m_FormPos;
    RenderStrip(p.x + p.cx, p.y + D, D, p.cy, Strip::Right);
    RenderStrip(p.x + D, p.y + p.cy, p.cx - D, D, Strip::Bottom);
}

void clsShadow::ShowShadows(bool show, bool force)
{
    if (!force && show == m_Shown)
        return;
    m_Shown = show;
    ShowWindow(m_hWndRight, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    ShowWindow(m_hWndBottom, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void clsShadow::FollowForm()
{
    const auto& p = m_FormPos;
    if (p.flags & SWP_HIDEWINDOW) {
        ShowShadows(false, false);
        return;
    }
    const int D = m_Depth;
    if (p.cx != m_LastWidth) {
        m_LastWidth = p.cx;
        RenderStrip(p.x + D, p.y + p.cy, p.cx - D, D, Strip::Bottom);
    }
    if (p.cy != m_LastHeight) {
        m_LastHeight = p.cy;
        RenderStrip(p.x + p.cx, p.y + D, D, p.cy, Strip::Right);
    }
    MoveWindow(m_hWndRight, p.x + p.cx, p.y + D, D, p.cy, false);
    MoveWindow(m_hWndBottom, p.x + D, p.y + p.cy, p.cx - D, D, false);
    if (p.flags & SWP_SHOWWINDOW)
        ShowShadows(true, false);
}

void clsShadow::FollowSupport()
{
    const bool wasSupported = m_Supported;
    CheckSupport();
    if (wasSupported && !m_Supported) {
        DestroyWindow(m_hWndBottom);
        DestroyWindow(m_hWndRight);
        m_hWndBottom = 0;
        m_hWndRight = 0;
    } else if (!wasSupported && m_Supported) {
        CreateShadowWindows();
        RenderShadows();
        if (WindowHandles::IsWindowVisible(m_hWndForm))
            ShowShadows(true, true);
    }
}

void clsShadow::OnFormMessage(bool, bool&, LRESULT&, HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, std::intptr_t&)
{
    switch (uMsg) {
    case WM_WINDOWPOSCHANGED:
        std::memcpy(&m_FormPos, reinterpret_cast<const void*>(lParam), sizeof m_FormPos);
        FollowForm();
        break;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED && WindowHandles::IsWindowVisible(m_hWndForm))
            ShowShadows(true, false);
        break;
    case WM_DISPLAYCHANGE: FollowSupport(); break;
    case WM_THEMECHANGED:
        // The support test runs here too; should its answer have changed,
        // the strips come or go as on a display change.
        FollowSupport();
        RenderShadows();
        break;
    default: break;
    }
}
