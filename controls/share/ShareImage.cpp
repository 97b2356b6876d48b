#include "controls/share/ShareImage.h"

#include "platform/forms/HostInput.h"

#include <QAccessible>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {
constexpr double kTwipsPerPixel = 15.0;  // at 96 dots per inch
}

ShareImage::ShareImage(QWidget* parent) : QWidget(parent)
{
    // Moves must arrive without a button held: they pick the network.
    setMouseTracking(true);
    // Reached with Tab after the window's other controls; arrows choose.
    setFocusPolicy(Qt::TabFocus);
}

void ShareImage::setBandEdges(const QList<float>& edges)
{
    edges_ = edges;
    keyboardBand_ = -1;
}

QRect ShareImage::bandRect(int band) const
{
    if (band < 0 || band >= bandCount())
        return {};
    const int left = int(edges_[band] * float(width()) + 0.5f);
    const int right = int(edges_[band + 1] * float(width()) + 0.5f);
    return QRect(left, 0, right - left, height());
}

void ShareImage::chooseBand(int band)
{
    if (band < 0 || band >= bandCount())
        return;
    keyboardBand_ = band;
    update();
    emit BandChosen(band);
    tellBandFocus();
}

void ShareImage::tellBandFocus()
{
    if (keyboardBand_ < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(keyboardBand_);
    QAccessible::updateAccessibility(&focus);
}

void ShareImage::activateBand(int band)
{
    if (band < 0 || band >= bandCount())
        return;
    chooseBand(band);
    emit BandActivated(band);
}

void ShareImage::keyPressEvent(QKeyEvent* event)
{
    const int last = bandCount() - 1;
    const int at = keyboardBand_ < 0 ? 0 : keyboardBand_;
    switch (event->key()) {
    case Qt::Key_Left: chooseBand(std::max(0, at - 1)); break;
    case Qt::Key_Right: chooseBand(std::min(last, keyboardBand_ < 0 ? 0 : at + 1)); break;
    case Qt::Key_Home: chooseBand(0); break;
    case Qt::Key_End: chooseBand(last); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: activateBand(at); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void ShareImage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    chooseBand(keyboardBand_ < 0 ? 0 : keyboardBand_);
    // Qt tells screen readers that the strip itself has the focus after this
    // returns; then tell them again which of its buttons has it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                tellBandFocus();
        },
        Qt::QueuedConnection);
}

void ShareImage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ShareImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

float ShareImage::widthInTwips() const
{
    return float(width() * kTwipsPerPixel);
}

void ShareImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QStylePainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_);
    // Only a keyboard user sees where the keyboard is.
    if (hasFocus() && keyboardBand_ >= 0) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = bandRect(keyboardBand_).adjusted(1, 1, -1, -1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void ShareImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    emit MouseMove(HostInput::hostButtons(event->buttons()), HostInput::hostShift(event->modifiers()),
                   float(at.x() * kTwipsPerPixel), float(at.y() * kTwipsPerPixel));
}

void ShareImage::mousePressEvent(QMouseEvent* event)
{
    clicks_.press(event->button());
}

// A double-click arrives as press, release, double-click, release: the
// second release is the double-click's, not a second click.
void ShareImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        clicks_.doubleClicked();
        emit DblClick();
    }
}

// A click is a left press and release on the image, as for any host control.
void ShareImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (clicks_.release(event->button(), rect().contains(event->position().toPoint())))
        emit Click();
}
