#include "platform/controls/PictureBox.h"

#include "platform/controls/KeyboardStop.h"
#include "platform/services/OleColor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace {

QAccessibleInterface* createPictureInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("PictureBox") && object && object->isWidgetType())
        if (auto* box = qobject_cast<PictureBox*>(object); box && box->isReadable())
            return new QAccessibleWidget(box, QAccessible::Graphic);
    return nullptr;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Every pixel is painted here with opaque colours, so the form need not
    // first fill the area this box covers (the window's whole face, for a
    // background picture: one pass less over the first paint's memory).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    if (autoSize_ && !picture_.isNull())
        resize(int(picture_.width() * sx_ + 0.5), int(picture_.height() * sy_ + 0.5));
    update();
}

void PictureBox::setAutoSize(bool on)
{
    autoSize_ = on;
    setPicture(picture_);
}

void PictureBox::setBackColor(std::uint32_t oleColor)
{
    backColor_ = oleColor;
    update();
}

void PictureBox::setPictureScale(double sx, double sy)
{
    sx_ = sx;
    sy_ = sy;
    update();
}

void PictureBox::setReadable(bool readable)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(createPictureInterface);
        return true;
    }();
    (void)factoryInstalled;
    if (readable == readable_)
        return;
    readable_ = readable;
    setKeyboardStop(this, readable);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    paintPicture();
    // Around the part on screen: a banner may reach past its window.
    if (readable_ && hasFocus())
        drawFocusFrame(this, visibleRegion().boundingRect());
}

void PictureBox::paintPicture()
{
    QPainter p(this);
    const QColor back = OleColor::toQColor(backColor_);
    if (picture_.isNull()) {
        p.fillRect(rect(), back);
        return;
    }
    if (sx_ == 1.0 && sy_ == 1.0) {
        // A picture without transparency hides the colour under it: only the
        // rest of the box is filled.
        if (picture_.hasAlphaChannel()) {
            p.fillRect(rect(), back);
        } else {
            for (const QRect& uncovered : QRegion(rect()).subtracted(QRect(QPoint(0, 0), picture_.size())))
                p.fillRect(uncovered, back);
        }
        p.drawImage(QPoint(0, 0), picture_);
    } else {
        p.fillRect(rect(), back);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, picture_.width() * sx_, picture_.height() * sy_), picture_);
    }
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    emit MouseMove(0, 0, event->position().x(), event->position().y());
}
