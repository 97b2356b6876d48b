/*
 * A text label that can fit its size to its text, raise click, double-click and move signals, and
 * act as a link for keyboard and screen reader users. Mouse input passes through the shared click
 * rule, while press keys and the accessible press action emit Click directly. Becoming a link
 * changes the focus policy and drops the cached accessible interface, so that the factory here
 * supplies the link version at the next query.
 */
#include "platform/controls/Label.h"

#include "platform/controls/KeyboardStop.h"
#include "platform/services/OleColor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// A link label for screen readers: the role "link", its text as its name,
// and a press action that clicks it.
class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(Label* label) : QAccessibleWidget(label, QAccessible::Link)
    {
        // The signal is looked up by this string at run time, so renaming Click means changing it
        // here too.
        addControllingSignal(QStringLiteral("Click()"));
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set explicitly on the widget wins over the label's text.
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? static_cast<Label*>(widget())->text()
                                                        : widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            emit static_cast<Label*>(widget())->Click();
    }
};

QAccessibleInterface* createLinkInterface(const QString& className, QObject* object)
{
    // Qt tries the factory with each class name up the inheritance chain, so a class derived from
    // Label is matched when its base's name comes round.
    if (className == QLatin1String("Label") && object && object->isWidgetType())
        if (auto* label = qobject_cast<Label*>(object); label && label->isLink())
            return new LinkAccessible(label);
    // Null lets Qt go on to its own interface, which plain labels keep.
    return nullptr;
}

}  // namespace

Label::Label(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and hovering would raise no
    // MouseMove.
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
    // This brings a FontChange event, through which changeEvent refits the label.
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

void Label::setLink(bool link)
{
    // The static's initializer runs once, so the factory is installed by the first call, whichever
    // value it passes.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(createLinkInterface);
        return true;
    }();
    (void)factoryInstalled;
    if (link == link_)
        return;
    // Set before the interface is dropped, because setKeyboardStop's own query can already run the
    // factory, which asks isLink().
    link_ = link;
    // Setting the text already made (and cached) a plain label's interface.
    setKeyboardStop(this, link);
}

void Label::keyPressEvent(QKeyEvent* event)
{
    if (link_ && isPressKey(event->key())) {
        event->accept();
        emit Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (link_ && hasFocus())
        drawFocusFrame(this, rect());
}

void Label::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    clicks_.press(event->button());
}

// A double-click arrives as press, release, double-click, release: one
// Click, then DblClick, and the second release raises nothing.
void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler treats a double-click as another press, which the click rule ignores for
    // other buttons.
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    clicks_.doubleClicked();
    emit DblClick();
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label ends in no Click: on a label 80 wide, x = 79 is inside and x =
    // 80 is not.
    if (clicks_.release(event->button(), rect().contains(event->position().toPoint())))
        emit Click();
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    int button = 0;
    if (event->buttons() & Qt::LeftButton)
        button |= 1;
    if (event->buttons() & Qt::RightButton)
        button |= 2;
    if (event->buttons() & Qt::MiddleButton)
        button |= 4;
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
