/*
 * Shows an image in a click-through popup and offers the handle-based calls that drive it.
 * updateLayered supplies image, position and opacity, moveTo changes only the geometry, and
 * setShown records whether the popup is wanted. All three end in applyVisibility, which decides
 * from this shared state whether the widget is really shown. The free functions first turn the
 * handle into a widget and report failure when it names no live window of this process.
 */
#include "platform/messages/LayeredWindow.h"

#include <QPainter>

LayeredWindow::LayeredWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint)
{
    // Needed for the pixels that paintEvent clears to show what lies below instead of a solid
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void LayeredWindow::updateLayered(QPoint topLeft, const QImage& image, std::uint8_t constantAlpha)
{
    image_ = image;
    constantAlpha_ = constantAlpha;
    ++updateCount_;
    geometry_ = QRect(topLeft, image.size());
    // An empty image leaves the widget's own geometry alone; geometry_ still records the empty
    // size, so applyVisibility hides the popup.
    if (!geometry_.isEmpty())
        setGeometry(geometry_);
    applyVisibility();
    update();
}

void LayeredWindow::moveTo(const QRect& geometry)
{
    geometry_ = geometry;
    if (!geometry.isEmpty()) {
        // Same size: only the position changes and the image stays as drawn.
        if (geometry.size() == size())
            move(geometry.topLeft());
        else
            setGeometry(geometry);
    }
    applyVisibility();
}

void LayeredWindow::setShown(bool show)
{
    shownRequested_ = show;
    applyVisibility();
}

void LayeredWindow::applyVisibility()
{
    // A show request made before the first image has no visible effect until updateLayered brings
    // one. Moving to 0 by 0 hides the popup but keeps the request, so a later move to a real size
    // shows it again.
    const bool visible = shownRequested_ && !geometry_.isEmpty() && !image_.isNull();
    if (visible != isVisible())
        setVisible(visible);
}

void LayeredWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode replaces pixels instead of blending, so the fill really clears them to
    // transparent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Multiplies the image's own alpha: a constantAlpha_ of 128 gives an opacity of about 0.5.
    p.setOpacity(constantAlpha_ / 255.0);
    p.drawImage(0, 0, image_);
}

HWND CreateLayeredPopup(HWND owner)
{
    QWidget* ownerWidget = WindowHandles::windowFromHandle(owner);
    auto* window = new LayeredWindow(ownerWidget);
    return WindowHandles::handleOf(window);
}

LayeredWindow* layeredWindowFromHandle(HWND window)
{
    return qobject_cast<LayeredWindow*>(WindowHandles::windowFromHandle(window));
}

bool UpdateLayeredWindow(HWND window, QPoint topLeft, const QImage& image, std::uint8_t constantAlpha)
{
    LayeredWindow* w = layeredWindowFromHandle(window);
    if (!w)
        return false;
    w->updateLayered(topLeft, image, constantAlpha);
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool)
{
    QWidget* w = WindowHandles::windowFromHandle(window);
    if (!w)
        return false;
    if (auto* layered = qobject_cast<LayeredWindow*>(w))
        layered->moveTo(QRect(x, y, width, height));
    else if (width > 0 && height > 0)
        w->setGeometry(x, y, width, height);
    return true;
}

bool ShowWindow(HWND window, int command)
{
    QWidget* w = WindowHandles::windowFromHandle(window);
    if (!w)
        return false;
    const bool show = command != SW_HIDE;
    if (auto* layered = qobject_cast<LayeredWindow*>(w))
        layered->setShown(show);
    else
        w->setVisible(show);
    return true;
}

bool DestroyWindow(HWND window)
{
    QWidget* w = WindowHandles::windowFromHandle(window);
    if (!w)
        return false;
    if (auto* own = dynamic_cast<SelfDestroyingWindow*>(w)) {
        own->destroyWindow();
        return true;
    }
    // Forgotten before the delete, so the handle is already invalid while the widget's destructor
    // runs.
    WindowHandles::forget(window);
    delete w;
    return true;
}
