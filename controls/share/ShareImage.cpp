#include "controls/share/ShareImage.h"

#include "platform/forms/HostInput.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr double kTwipsPerPixel = 15.0;  // at 96 dots per inch
}

ShareImage::ShareImage(QWidget* parent) : QWidget(parent)
{
    // Moves must arrive without a button held: they pick the network.
    setMouseTracking(true);
}

void ShareImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

float ShareImage::widthInTwips() const { return float(width() * kTwipsPerPixel); }

void ShareImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_);
}

void ShareImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    emit MouseMove(HostInput::hostButtons(event->buttons()), HostInput::hostShift(event->modifiers()),
                   float(at.x() * kTwipsPerPixel), float(at.y() * kTwipsPerPixel));
}

void ShareImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clickArmed_ = true;
}

// A click is a left press and release on the image, as for any host control.
void ShareImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool armed = clickArmed_;
    clickArmed_ = false;
    if (armed && rect().contains(event->position().toPoint()))
        emit Click();
}
