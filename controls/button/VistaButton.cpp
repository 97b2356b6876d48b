#include "controls/button/VistaButton.h"

#include "controls/button/ButtonGeometry.h"
#include "controls/button/VistaButtonAccessible.h"
#include "controls/button/VistaButtonMnemonic.h"
#include "platform/forms/HostInput.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/PropertyReaders.h"
#include "platform/services/OleColor.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <utility>

using ButtonGeometry::roundHalfEven;
using namespace HostInput;
using namespace PropertyReaders;

namespace {

// One colour as the design writes it: red, green, blue, each 0..255.
struct Rgb {
    int r, g, b;
    QColor color() const { return QColor(r, g, b); }
};

// Face colours s0..s7 and edge colours e0..e20, one column per look
// (indexed by ButtonState).
constexpr Rgb kFaceStops[8][5] = {
    //  Normal           Hovered          Pressed          Focused          Disabled
    {{242, 242, 242}, {234, 246, 253}, {228, 243, 251}, {236, 245, 250}, {244, 244, 244}},  // s0
    {{235, 235, 235}, {217, 240, 252}, {196, 229, 246}, {230, 242, 248}, {244, 244, 244}},  // s1
    {{221, 221, 221}, {190, 230, 253}, {152, 209, 239}, {206, 231, 244}, {244, 244, 244}},  // s2
    {{207, 207, 207}, {167, 217, 245}, {104, 179, 219}, {187, 219, 237}, {244, 244, 244}},  // s3
    {{251, 251, 251}, {249, 253, 254}, {176, 195, 206}, {52, 213, 254}, {252, 252, 252}},   // s4
    {{250, 250, 250}, {245, 251, 254}, {154, 186, 203}, {51, 212, 253}, {252, 252, 252}},   // s5
    {{246, 246, 246}, {239, 249, 254}, {120, 170, 197}, {56, 210, 252}, {252, 252, 252}},   // s6
    {{243, 243, 243}, {233, 246, 253}, {85, 146, 181}, {42, 207, 250}, {252, 252, 252}},    // s7
};

constexpr Rgb kEdgeColors[21][5] = {
    //  Normal           Hovered          Pressed          Focused          Disabled
    {{112, 112, 112}, {60, 127, 177}, {44, 98, 139}, {60, 127, 177}, {173, 178, 181}},      // e0
    {{252, 252, 252}, {250, 253, 254}, {158, 176, 186}, {52, 213, 254}, {252, 252, 252}},   // e1
    {{144, 144, 144}, {102, 147, 181}, {57, 89, 113}, {160, 190, 212}, {183, 187, 190}},    // e2
    {{119, 119, 119}, {66, 131, 179}, {46, 96, 134}, {86, 143, 186}, {175, 180, 183}},      // e3
    {{135, 136, 136}, {88, 138, 175}, {51, 86, 113}, {158, 188, 211}, {177, 181, 184}},     // e4
    {{145, 145, 145}, {105, 157, 195}, {58, 104, 138}, {50, 146, 195}, {192, 195, 198}},    // e5
    {{232, 232, 232}, {223, 235, 243}, {134, 157, 171}, {44, 199, 243}, {241, 242, 242}},   // e6
    {{117, 117, 117}, {62, 128, 178}, {44, 95, 134}, {83, 142, 185}, {174, 179, 182}},      // e7
    {{234, 234, 234}, {225, 237, 244}, {134, 157, 171}, {45, 200, 244}, {242, 242, 243}},   // e8
    {{250, 250, 250}, {247, 251, 254}, {186, 203, 213}, {107, 223, 253}, {251, 251, 251}},  // e9
    {{112, 112, 112}, {62, 128, 178}, {44, 98, 139}, {60, 127, 177}, {173, 178, 181}},      // e10
    {{252, 252, 252}, {249, 253, 254}, {170, 188, 199}, {52, 213, 254}, {252, 252, 252}},   // e11
    {{134, 134, 134}, {87, 138, 175}, {75, 117, 147}, {155, 187, 210}, {176, 181, 184}},    // e12
    {{117, 117, 117}, {62, 128, 178}, {46, 100, 140}, {81, 140, 184}, {174, 179, 182}},     // e13
    {{136, 136, 136}, {90, 139, 176}, {71, 110, 140}, {158, 188, 211}, {177, 182, 185}},    // e14
    {{143, 143, 143}, {100, 155, 195}, {47, 100, 138}, {50, 145, 194}, {192, 195, 198}},    // e15
    {{228, 228, 228}, {212, 231, 243}, {99, 172, 211}, {37, 197, 242}, {243, 243, 244}},    // e16
    {{117, 117, 117}, {62, 129, 178}, {45, 97, 136}, {83, 142, 185}, {174, 179, 182}},      // e17
    {{226, 226, 226}, {211, 230, 242}, {85, 146, 181}, {37, 196, 241}, {242, 242, 243}},    // e18
    {{236, 236, 236}, {220, 240, 251}, {109, 181, 220}, {84, 210, 247}, {251, 251, 251}},   // e19
    {{243, 243, 243}, {232, 245, 252}, {104, 179, 219}, {41, 206, 250}, {252, 252, 252}},   // e20
};

Canvas::TriVertex MakeVertexColor(Rgb color)
{
    Canvas::TriVertex v;
    v.red = std::uint16_t(color.r * 256);
    v.green = std::uint16_t(color.g * 256);
    v.blue = std::uint16_t(color.b * 256);
    return v;
}

void FillGradient(Canvas& canvas, int x1, int y1, int x2, int y2, Rgb top, Rgb bottom)
{
    Canvas::TriVertex v0 = MakeVertexColor(top);
    v0.x = x1;
    v0.y = y1;
    Canvas::TriVertex v1 = MakeVertexColor(bottom);
    v1.x = x2;
    v1.y = y2;
    canvas.GradientFill(v0, v1);
}

constexpr Rgb kDisabledCaption{131, 131, 131};

}  // namespace

VistaButton::VistaButton(QWidget* parent) : QWidget(parent)
{
    // Movement must reach the button without a held mouse button, the face
    // covers every pixel, and Tab reaches the button like any command button.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(79, 75);  // the designer's default size
    currentState_ = Normal;
    isPressed_ = false;
    VistaButtonAccessible::install();
    // Qt tells a widget that it lost the focus only while its window is
    // active; a focus change made while the window was inactive (another
    // control clicked to activate it) is seen here.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        focusWatch_ = connect(app, &QApplication::focusChanged, this, &VistaButton::onFocusChanged);
}

VistaButton::~VistaButton()
{
    // ~QWidget clears the focus of a focused button and so emits
    // focusChanged; by then this is no VistaButton any more, and Qt would
    // only disconnect in ~QObject, after that.
    disconnect(focusWatch_);
}

// ---------------------------------------------------------------- persistence

void VistaButton::InitProperties(const QString& containerName)
{
    foreColor_ = 0;
    caption_ = containerName;
    VistaButtonMnemonic::update(this);
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    QWidget::setFont(f);
    pictures_ = 2;
    setUseMaskColor(true);
    maskColor_ = OleColor::Green;
    enabled_ = true;
}

void VistaButton::ReadProperties(const PropertyBag& bag)
{
    caption_ = readString(bag.ReadProperty(QStringLiteral("Caption"), caption_));
    VistaButtonMnemonic::update(this);
    foreColor_ = readColor(bag.ReadProperty(QStringLiteral("ForeColor"), qint64(foreColor_)));
    QWidget::setFont(readFont(bag.ReadProperty(QStringLiteral("Font"), QVariant::fromValue(font()))));
    picture_ = readPicture(bag.ReadProperty(QStringLiteral("Picture"), QVariant::fromValue(QImage())));
    pictures_ = readInteger(bag.ReadProperty(QStringLiteral("Pictures"), pictures_));
    useMaskColor_ = readBool(bag.ReadProperty(QStringLiteral("UseMaskColor"), useMaskColor_));
    maskColor_ = readColor(bag.ReadProperty(QStringLiteral("MaskColor"), qint64(maskColor_)));
    enabled_ = readBool(bag.ReadProperty(QStringLiteral("Enabled"), enabled_));
    noBackground_ = readBool(bag.ReadProperty(QStringLiteral("NoBackground"), noBackground_));
    backColor_ = readColor(bag.ReadProperty(QStringLiteral("BackColor"), qint64(OleColor::ButtonFace)));
    pictureOffset_ = readInteger(bag.ReadProperty(QStringLiteral("PictureOffset"), pictureOffset_));

    PreparePicture();
    if (!enabled_)
        currentState_ = Disabled;
    SyncTabStop();
    Redraw();
}

void VistaButton::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), caption_);
    bag.WriteProperty(QStringLiteral("ForeColor"), qint64(foreColor_));
    bag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(font()));
    bag.WriteProperty(QStringLiteral("Picture"), QVariant::fromValue(picture_));
    bag.WriteProperty(QStringLiteral("Pictures"), pictures_);
    bag.WriteProperty(QStringLiteral("UseMaskColor"), useMaskColor_);
    bag.WriteProperty(QStringLiteral("MaskColor"), qint64(maskColor_));
    bag.WriteProperty(QStringLiteral("Enabled"), enabled_);
    bag.WriteProperty(QStringLiteral("NoBackground"), noBackground_);
    bag.WriteProperty(QStringLiteral("BackColor"), qint64(backColor_));
    bag.WriteProperty(QStringLiteral("PictureOffset"), pictureOffset_);
}

// ----------------------------------------------------------------- properties

void VistaButton::setBackColor(std::uint32_t value)
{
    backColor_ = value;
    Redraw();
}

void VistaButton::setNoBackground(bool value)
{
    noBackground_ = value;
    Redraw();
}

void VistaButton::setEnabledFlag(bool value)
{
    enabled_ = value;
    // Whatever look was shown, an enabled button starts over as Normal.
    currentState_ = value ? Normal : Disabled;
    SyncTabStop();
    Redraw();
}

void VistaButton::setMaskColor(std::uint32_t value)
{
    maskColor_ = value;
    Redraw();
}

void VistaButton::setUseMaskColor(bool value)
{
    useMaskColor_ = value;
    Redraw();
}

void VistaButton::setPictures(int value)
{
    pictures_ = value < 1 ? 1 : (value > 2 ? 2 : value);
    Redraw();
}

void VistaButton::setPicture(const QImage& value)
{
    picture_ = value;
    PreparePicture();
    Redraw();
}

void VistaButton::setFontProperty(const QFont& value)
{
    QWidget::setFont(value);
    Redraw();
}

void VistaButton::setForeColor(std::uint32_t value)
{
    foreColor_ = value;
    Redraw();
}

void VistaButton::setCaption(const QString& value)
{
    caption_ = value;
    VistaButtonMnemonic::update(this);
    Redraw();
}

bool VistaButton::TabStop() const
{
    return (focusPolicy() & Qt::TabFocus) != 0;
}

// Without the tab stop the button still takes the focus when clicked.
void VistaButton::setTabStop(bool value)
{
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

// ------------------------------------------------------------------ rendering

void VistaButton::Redraw()
{
    ++renderCounts_.redraws;
    render();
    if (width() != lastWidth_ || height() != lastHeight_) {
        ApplyRegion();
        lastWidth_ = width();
        lastHeight_ = height();
    }
    update();
}

void VistaButton::render()
{
    const qreal scale = devicePixelRatioF();
    if (canvas_.width() != width() || canvas_.height() != height() || canvas_.scale() != scale)
        canvas_.resize(width(), height(), scale);
    canvas_.setBackColor(OleColor::toQColor(backColor_));
    canvas_.setFont(font());
    DrawButton(currentState_);
}

void VistaButton::DrawButton(ButtonState state)
{
    const int W = width();
    const int H = height();
    if (noBackground_ && (state == Normal || state == Focused || state == Disabled)) {
        canvas_.Cls();
        DrawCaption();
        return;
    }

    const auto s = [state](int i) { return kFaceStops[i][state]; };
    const auto e = [state](int i) { return kEdgeColors[i][state].color(); };
    const int m = ButtonGeometry::SplitRow(H);
    canvas_.Cls();

    FillGradient(canvas_, 2, 2, W - 2, m, s(0), s(1));
    FillGradient(canvas_, 2, m, W - 2, H - 2, s(2), s(3));
    FillGradient(canvas_, 1, 3, 2, m, s(4), s(5));
    FillGradient(canvas_, W - 2, 3, W - 1, m, s(4), s(5));
    FillGradient(canvas_, 1, m, 2, H - 3, s(6), s(7));
    FillGradient(canvas_, W - 2, m, W - 1, H - 3, s(6), s(7));

    if (state == Pressed) {
        // Inner shadow below the top edge.
        canvas_.Line(3, 2, 6, 2, Rgb{220, 237, 246}.color());
        canvas_.Line(W - 7, 2, W - 4, 2, Rgb{220, 237, 246}.color());
        canvas_.Line(3, H - 3, 6, H - 3, Rgb{109, 181, 220}.color());
        canvas_.PSet(2, 3, Rgb{220, 237, 245}.color());
        canvas_.PSet(W - 3, 3, Rgb{220, 237, 245}.color());
    } else if (state == Focused) {
        // Inner glow along all four sides.
        canvas_.Line(3, 2, W - 4, 2, Rgb{166, 233, 251}.color());
        canvas_.Line(3, H - 3, W - 4, H - 3, Rgb{132, 213, 239}.color());
        FillGradient(canvas_, 2, 3, 3, m, Rgb{165, 232, 251}, Rgb{161, 230, 249});
        FillGradient(canvas_, W - 3, 3, W - 2, m, Rgb{165, 232, 251}, Rgb{161, 230, 249});
        FillGradient(canvas_, 2, m, 3, H - 3, Rgb{146, 222, 245}, Rgb{133, 213, 240});
        FillGradient(canvas_, W - 3, m, W - 2, H - 3, Rgb{146, 222, 245}, Rgb{133, 213, 240});
    }

    DrawCaption();

    canvas_.Line(0, 0, W - 1, H - 1, e(0));
    canvas_.Line(3, 1, W - 4, 1, e(1));
    canvas_.Line(3, H - 2, W - 4, H - 2, e(20));

    // Rounded corners, pixel by pixel; the right-hand ones mirror the left.
    struct CornerPixel {
        int x;
        int y;
        int color;
    };
    static constexpr CornerPixel top[] = {{1, 0, 2}, {2, 0, 3}, {0, 1, 4}, {1, 1, 5},  {2, 1, 6},
                                          {0, 2, 7}, {1, 2, 8}, {2, 2, 9}, {0, 3, 10}, {1, 3, 11}};
    static constexpr CornerPixel bottom[] = {{1, 1, 12}, {2, 1, 13}, {0, 2, 14}, {1, 2, 15},
                                             {2, 2, 16}, {0, 3, 17}, {1, 3, 18}, {2, 3, 19}};
    for (const CornerPixel& p : top)
        canvas_.PSet(p.x, p.y, e(p.color));
    for (const CornerPixel& p : top)
        canvas_.PSet(W - 1 - p.x, p.y, e(p.color));
    for (const CornerPixel& p : bottom)
        canvas_.PSet(p.x, H - p.y, e(p.color));
    for (const CornerPixel& p : bottom)
        canvas_.PSet(W - 1 - p.x, H - p.y, e(p.color));
}

void VistaButton::DrawCaption()
{
    const double W = width();
    const double H = height();
    Canvas::Rect r{0, 0, roundHalfEven(W), roundHalfEven(H)};
    canvas_.SetTextColor(enabled_ ? OleColor::toQColor(foreColor_) : kDisabledCaption.color());
    const int h = canvas_.DrawText(caption_, r, Canvas::DT_CALCRECT | Canvas::DT_WORDBREAK | Canvas::DT_CENTER);
    const int tw = r.right;
    const int lc = DrawPicture(tw);

    const double fw = double(pictureWidth_) / frameCount();
    Canvas::Rect place = ButtonGeometry::captionRect(W, H, h, !preparedPicture_.isNull(), fw, lc);
    canvas_.DrawText(caption_, place,
                     Canvas::DT_WORDBREAK | (lc > 0 ? unsigned(Canvas::DT_LEFT) : unsigned(Canvas::DT_CENTER)));
}

int VistaButton::DrawPicture(int captionWidth)
{
    if (preparedPicture_.isNull())
        return 0;
    ButtonGeometry::PictureInput in;
    in.width = width();
    in.height = height();
    in.pictureWidth = pictureWidth_;
    in.pictureHeight = pictureHeight_;
    in.pictures = pictures_;
    in.hasCaption = !caption_.isEmpty();
    in.captionWidth = captionWidth;
    in.isPressed = isPressed_;
    in.pictureOffset = pictureOffset_;
    in.enabled = enabled_;
    const ButtonGeometry::PictureCopy copy = ButtonGeometry::placePicture(in);
    // A frame pushed wholly out of the inner area draws nothing.
    if (copy.width > 0 && copy.height > 0) {
        if (useMaskColor_)
            canvas_.TransparentBlt(copy.x, copy.y, copy.width, copy.height, preparedPicture_, copy.sourceX,
                                   copy.sourceY, OleColor::toQColor(maskColor_).rgb());
        else
            canvas_.BitBlt(copy.x, copy.y, copy.width, copy.height, preparedPicture_, copy.sourceX, copy.sourceY);
    }
    return copy.leftCut;
}

int VistaButton::frameCount() const
{
    return pictures_ < 1 ? 1 : pictures_;
}

void VistaButton::ApplyRegion()
{
    const int W = width();
    const int H = height();
    QRegion region(0, 0, W, H);
    region -= QRegion(0, 0, 1, 1);
    region -= QRegion(0, H - 1, 1, 1);
    region -= QRegion(W - 1, 0, 1, 1);
    region -= QRegion(W - 1, H - 1, 1, 1);
    setMask(region);
    ++renderCounts_.regions;
}

void VistaButton::PreparePicture()
{
    // Converted once here so every redraw copies plain pixels.
    preparedPicture_ = QImage();
    if (!picture_.isNull() && picture_.width() > 0 && picture_.height() > 0) {
        preparedPicture_ = picture_.convertToFormat(QImage::Format_RGB32);
        pictureWidth_ = preparedPicture_.width();
        pictureHeight_ = preparedPicture_.height();
    }
}

void VistaButton::paintEvent(QPaintEvent*)
{
    // The face is drawn by Redraw; a paint only shows it, unless the screen
    // scale changed since (the window moved to another screen).
    if (canvas_.width() != width() || canvas_.height() != height() || canvas_.scale() != devicePixelRatioF())
        render();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), canvas_.image());
}

void VistaButton::resizeEvent(QResizeEvent*)
{
    Redraw();
}

// ---------------------------------------------------------------- interaction

bool VistaButton::SetState(ButtonState state)
{
    const ButtonState old = currentState_;
    currentState_ = state;
    if (state != old)
        Redraw();
    return state != old;
}

bool VistaButton::IsMouseOver() const
{
    if (mouseOverProbe_)
        return mouseOverProbe_();
    return QApplication::widgetAt(QCursor::pos()) == this;
}

void VistaButton::StartHover()
{
    if (hover_)
        return;
    hover_ = new QTimer(this);
    hover_->setObjectName(QStringLiteral("Hover"));
    hover_->setInterval(10);
    connect(hover_, &QTimer::timeout, this, &VistaButton::onHoverTimer);
    hover_->start();
}

void VistaButton::onHoverTimer()
{
    if (!IsMouseOver())
        StopHover();
}

void VistaButton::StopHover()
{
    if (!hover_)
        return;
    // Stopped now; deleted once its own tick has returned.
    hover_->stop();
    hover_->deleteLater();
    hover_ = nullptr;
    if (enabled_ && !isPressed_)
        SetState(hasFocus_ ? Focused : Normal);
    emit MouseOut();
}

void VistaButton::SyncTabStop()
{
    if (!userMode_)
        return;
    if (enabled_) {
        if (tabStopSaved_ && TabStop() != savedTabStop_)
            setTabStop(savedTabStop_);
    } else if (TabStop()) {
        savedTabStop_ = true;
        setTabStop(false);
        tabStopSaved_ = true;
    }
}

bool VistaButton::isInside(float x, float y) const
{
    if (!(x >= 0 && x < width() && y >= 0 && y < height()))
        return false;
    // The same shape the window system hit-tests and the click honours.
    const QPoint at{int(x), int(y)};
    return mask().isEmpty() || mask().contains(at);
}

void VistaButton::onMouseDown(int button, int shift, float x, float y)
{
    if (!enabled_)
        return;
    emit MouseDown(button, shift, x, y);
    isPressed_ = true;
    SetState(Pressed);
    update();
}

void VistaButton::onMouseMove(int button, int shift, float x, float y)
{
    if (!enabled_)
        return;
    emit MouseMove(button, shift, x, y);
    if (isInside(x, y)) {
        emit MouseIn();
        if (SetState(isPressed_ ? Pressed : Hovered))
            StartHover();
    } else {
        SetState(Hovered);
    }
}

void VistaButton::onMouseUp(int button, int shift, float x, float y)
{
    releasePress(button, shift, x, y, isInside(x, y));
}

void VistaButton::releasePress(int button, int shift, float x, float y, bool inside)
{
    if (!enabled_)
        return;
    emit MouseUp(button, shift, x, y);
    isPressed_ = false;
    if (inside)
        SetState(Hovered);
    else
        SetState(hasFocus_ ? Focused : Normal);
}

void VistaButton::onClick()
{
    if (enabled_)
        emit Click();
}

void VistaButton::onKeyDown(int keyCode, int shift)
{
    // Enter presses a focused button as Space does, as the host's push
    // buttons are pressed.
    if (keyCode == 13)
        enterPressed_ = true;
    if (keyCode == 32 || keyCode == 13)
        onMouseDown(0, 0, 0, 0);
    if (enabled_)
        emit KeyDown(keyCode, shift);
}

void VistaButton::onKeyPress(int keyAscii)
{
    if (enabled_)
        emit KeyPress(keyAscii);
}

void VistaButton::onKeyUp(int keyCode, int shift)
{
    // Enter's release clicks only after its own press here: the release of
    // the Enter that closed a dialog comes to the button that has the focus.
    const bool enter = keyCode == 13 && std::exchange(enterPressed_, false);
    if (keyCode == 32 || enter) {
        // The release counts as inside exactly when the pointer is over us.
        const bool over = IsMouseOver();
        releasePress(0, 0, over ? 0.0f : -1.0f, 0, over);
        if (!enabled_)
            return;
        emit Click();
    }
    if (enabled_)
        emit KeyUp(keyCode, shift);
}

void VistaButton::onGotFocus()
{
    hasFocus_ = true;
    if (!IsMouseOver() && enabled_ && !isPressed_)
        SetState(Focused);
}

void VistaButton::onLostFocus()
{
    hasFocus_ = false;
    dropKeyboardPress();
    if (!IsMouseOver() && enabled_)
        SetState(Normal);
}

void VistaButton::dropKeyboardPress()
{
    // Space's or Enter's release goes to wherever the focus went: it would
    // never end this press.
    if (isPressed_ && heldButtons_ == Qt::NoButton)
        isPressed_ = false;
    enterPressed_ = false;
}

void VistaButton::onFocusChanged(QWidget* old, QWidget* now)
{
    // Another control of this window took the focus while the window was
    // inactive: this button lost it then, though Qt sent it no focus-out.
    if (hasFocus_ && now != nullptr && now != this && old != this && now->window() == window())
        onLostFocus();
}

// --------------------------------------------------------- Qt event plumbing

void VistaButton::mousePressEvent(QMouseEvent* event)
{
    // Only the left button makes a click; any button presses the face.
    clicks_.press(event->button());
    heldButtons_ |= event->button();
    const QPointF p = event->position();
    onMouseDown(hostButton(event->button()), hostShift(event->modifiers()), float(p.x()), float(p.y()));
    event->accept();
}

void VistaButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    onMouseMove(hostButtons(event->buttons()), hostShift(event->modifiers()), float(p.x()), float(p.y()));
    event->accept();
}

void VistaButton::mouseReleaseEvent(QMouseEvent* event)
{
    heldButtons_ &= ~event->button();
    const QPointF p = event->position();
    onMouseUp(hostButton(event->button()), hostShift(event->modifiers()), float(p.x()), float(p.y()));
    // A click is a press and a release on the button itself; the cut
    // corners are not part of it.
    if (clicks_.release(event->button(), isInside(float(p.x()), float(p.y()))))
        onClick();
    event->accept();
}

void VistaButton::keyPressEvent(QKeyEvent* event)
{
    const int keyCode = hostKeyCode(event->key(), event->modifiers());
    onKeyDown(keyCode, hostShift(event->modifiers()));
    if (!event->text().isEmpty())
        onKeyPress(event->text().at(0).unicode());
    // Space and Enter are ours; other keys stay available to the window's
    // shortcuts.
    if (keyCode == 32 || keyCode == 13)
        event->accept();
    else
        event->ignore();
}

void VistaButton::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its press only; the one release comes at the end.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int keyCode = hostKeyCode(event->key(), event->modifiers());
    onKeyUp(keyCode, hostShift(event->modifiers()));
    if (keyCode == 32 || keyCode == 13)
        event->accept();
    else
        event->ignore();
}

void VistaButton::focusInEvent(QFocusEvent*)
{
    // Reactivating the window hands the focus back to the button that kept it.
    if (hasFocus_)
        return;
    onGotFocus();
}

void VistaButton::focusOutEvent(QFocusEvent* event)
{
    // Another application or a popup taking the keyboard is no focus change
    // within the form: the button keeps its focus look. A press by Space
    // still ends, since its release goes elsewhere.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        const bool wasPressed = isPressed_;
        dropKeyboardPress();
        if (wasPressed && !isPressed_ && enabled_)
            SetState(hasFocus_ && !IsMouseOver() ? Focused : Normal);
        return;
    }
    onLostFocus();
}
