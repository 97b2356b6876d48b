#pragma once

#include "platform/forms/Canvas.h"
#include "platform/controls/ClickRule.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class PropertyBag;
class QTimer;

// The program's command button: a glossy rounded face in five looks, an
// optional picture frame and a caption, reporting a press as Click.
//
// The button's own Enabled flag is not QWidget::isEnabled(): the widget
// stays enabled so input keeps arriving, and every handler ignores input
// while the flag is false.
class VistaButton : public QWidget {
    Q_OBJECT

public:
    enum ButtonState : int { Normal = 0, Hovered = 1, Pressed = 2, Focused = 3, Disabled = 4 };

    explicit VistaButton(QWidget* parent = nullptr);
    ~VistaButton() override;

    // Host notifications of a new or loaded instance.
    void InitProperties(const QString& containerName);
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Properties. Every setter but setPictureOffset redraws, also when the
    // value does not change.
    QWidget* hwnd() { return this; }

    int PictureOffset() const { return pictureOffset_; }
    void setPictureOffset(int value) { pictureOffset_ = value; }

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t value);

    bool NoBackground() const { return noBackground_; }
    void setNoBackground(bool value);

    bool Enabled() const { return enabled_; }
    void setEnabledFlag(bool value);

    std::uint32_t MaskColor() const { return maskColor_; }
    void setMaskColor(std::uint32_t value);

    bool UseMaskColor() const { return useMaskColor_; }
    void setUseMaskColor(bool value);

    int Pictures() const { return pictures_; }
    void setPictures(int value);  // limited to 1..2

    QImage Picture() const { return picture_; }
    void setPicture(const QImage& value);

    QFont Font() const { return font(); }
    void setFontProperty(const QFont& value);

    std::uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::uint32_t value);

    QString Caption() const { return caption_; }
    void setCaption(const QString& value);

    // The container's tab stop of this instance (the focus policy: Tab focus
    // or click focus only).
    bool TabStop() const;
    void setTabStop(bool value);

    // The ambient design mode: false while a form is being designed.
    bool UserMode() const { return userMode_; }
    void setUserMode(bool value) { userMode_ = value; }

    ButtonState CurrentState() const { return currentState_; }
    bool IsPressed() const { return isPressed_; }
    bool HasFocus() const { return hasFocus_; }

    // Replaces the "pointer is over this window" test (by default the widget
    // under the cursor's screen position is this one).
    void setMouseOverProbe(std::function<bool()> probe) { mouseOverProbe_ = std::move(probe); }

    // The persistent image of the surface, in logical pixels.
    const Canvas& canvas() const { return canvas_; }

    // How often the face has been drawn and the window's shape set, for
    // diagnostics: drawing is not free, and the shape is renewed only when
    // the size changes.
    struct RenderCounts {
        int redraws = 0;
        int regions = 0;
    };
    const RenderCounts& renderCounts() const { return renderCounts_; }

signals:
    // In declaration order; the host attaches window commands to Click.
    // The button neither starts drags nor accepts drops, so it has no drag
    // events.
    void Click();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    void MouseDown(int& Button, int& Shift, float& X, float& Y);
    void MouseMove(int& Button, int& Shift, float& X, float& Y);
    void MouseUp(int& Button, int& Shift, float& X, float& Y);
    void MouseIn();
    void MouseOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Host notifications, in the host's terms.
    void onMouseDown(int button, int shift, float x, float y);
    void onMouseMove(int button, int shift, float x, float y);
    void onMouseUp(int button, int shift, float x, float y);
    // The release itself; inside says whether it counts as on the button.
    void releasePress(int button, int shift, float x, float y, bool inside);
    void onClick();
    void onKeyDown(int keyCode, int shift);
    void onKeyPress(int keyAscii);
    void onKeyUp(int keyCode, int shift);
    void onGotFocus();
    void onLostFocus();
    void onHoverTimer();
    // The application's focus moved from old to now.
    void onFocusChanged(QWidget* old, QWidget* now);
    // A press by Space ends when the focus leaves the button, unless a
    // pointer button pressed on it is still held.
    void dropKeyboardPress();

    bool SetState(ButtonState state);
    bool IsMouseOver() const;
    void StartHover();
    void StopHover();
    void SyncTabStop();
    // Inside the button's shape: its rectangle less the cut corners.
    bool isInside(float x, float y) const;

    // Rendering.
    void Redraw();
    void render();
    void DrawButton(ButtonState state);
    void DrawCaption();
    int DrawPicture(int captionWidth);
    void ApplyRegion();
    void PreparePicture();
    int frameCount() const;

    QString caption_;
    std::uint32_t foreColor_ = 0;
    QImage picture_;
    int pictures_ = 0;
    bool useMaskColor_ = false;
    std::uint32_t maskColor_ = 0;
    bool noBackground_ = false;
    int pictureOffset_ = 0;
    QImage preparedPicture_;  // null: nothing to draw
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    bool hasFocus_ = false;
    bool enabled_ = false;
    bool savedTabStop_ = false;
    bool tabStopSaved_ = false;
    ButtonState currentState_ = Normal;
    bool isPressed_ = false;
    bool enterPressed_ = false;  // Enter went down on this button and has not come up
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    QTimer* hover_ = nullptr;
    QMetaObject::Connection focusWatch_;  // the application's focusChanged

    std::uint32_t backColor_ = 0x00FFFFFF;
    bool userMode_ = true;
    ClickRule clicks_;
    Qt::MouseButtons heldButtons_;  // pointer buttons pressed on the button and still held
    std::function<bool()> mouseOverProbe_;
    Canvas canvas_;
    RenderCounts renderCounts_;
};
