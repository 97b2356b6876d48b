#include "platform/controls/Label.h"

#include "platform/services/OleColor.h"

#include <QEvent>
#include <QMouseEvent>

Label::Label(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(false);
    setMouseTracking(true);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
}

void Label::setAutoSize(bool on)
{
    autoSize_ = on;
    fitToText();
}

void Label::setFontBold(bool bold)
{
    if (font().bold() == bold)
        return;
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void Label::setForeColor(std::uint32_t oleColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, OleColor::toQColor(oleColor));
    setPalette(pal);
}

void Label::setOpaqueBackground(std::uint32_t oleColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OleColor::toQColor(oleColor));
    setPalette(pal);
    setAutoFillBackground(true);
}

void Label::fitToText()
{
    if (!autoSize_)
        return;
    // Grow to the right from the fixed top-left corner.
    resize(sizeHint());
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    int button = 0;
    if (event->buttons() & Qt::LeftButton) button |= 1;
    if (event->buttons() & Qt::RightButton) button |= 2;
    if (event->buttons() & Qt::MiddleButton) button |= 4;
    emit MouseMove(button, 0, event->position().x(), event->position().y());
    // The move was the label's: the control beneath must not see it as its own.
    event->accept();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}
