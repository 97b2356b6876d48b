#pragma once

#include "platform/messages/WindowHandles.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

// A layered popup: a frameless tool window owned by another window that
// shows a premultiplied ARGB image with a constant opacity on top. It never
// takes focus or activation, never appears in the task bar and lets every
// click through to the window below. A layered window of empty size shows
// nothing, whatever it was told.
class LayeredWindow final : public QWidget {
    Q_OBJECT
public:
    explicit LayeredWindow(QWidget* owner);

    const QImage& image() const { return image_; }
    std::uint8_t constantAlpha() const { return constantAlpha_; }
    // Whether ShowWindow last asked for the window to be shown.
    bool shownRequested() const { return shownRequested_; }
    // Times the image has been replaced (each a full rendering).
    int updateCount() const { return updateCount_; }

    void updateLayered(QPoint topLeft, const QImage& image, std::uint8_t constantAlpha);
    void moveTo(const QRect& geometry);
    void setShown(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyVisibility();

    QImage image_;
    QRect geometry_;
    std::uint8_t constantAlpha_ = 255;
    bool shownRequested_ = false;
    int updateCount_ = 0;
};

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNOACTIVATE = 4;

// The window operations on layered popups, by handle.
HWND CreateLayeredPopup(HWND owner);
LayeredWindow* layeredWindowFromHandle(HWND window);
// Places the window at topLeft with the image's size and shows the image.
bool UpdateLayeredWindow(HWND window, QPoint topLeft, const QImage& image, std::uint8_t constantAlpha);
// Moves and sizes the window without repainting its image.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
bool ShowWindow(HWND window, int command);
// Destroys a window of ours; a form unloads.
bool DestroyWindow(HWND window);
