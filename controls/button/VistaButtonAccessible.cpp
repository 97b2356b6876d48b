/*
 * Presents a VistaButton to screen readers through Qt's accessibility layer. install() hands
 * createInterface to Qt, which calls it when it needs an interface for an object. The interface
 * keeps no state of its own: name, shortcut, state and actions are worked out from the button on
 * each call, so a new caption or Enabled flag shows at the next query. The press action emits the
 * button's Click signal directly, without synthetic mouse events.
 */
#include "controls/button/VistaButtonAccessible.h"

#include "controls/button/VistaButton.h"

#include <QKeySequence>

namespace {

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("VistaButton") && object && object->isWidgetType())
        if (auto* button = qobject_cast<VistaButton*>(object))
            return new VistaButtonAccessible(button);
    // Null tells Qt that this factory does not handle the object, so it goes on to other
    // factories.
    return nullptr;
}

}  // namespace

VistaButtonAccessible::VistaButtonAccessible(VistaButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

VistaButton* VistaButtonAccessible::button() const
{
    return static_cast<VistaButton*>(widget());
}

void VistaButtonAccessible::install()
{
    // The initialiser of a function-local static runs once, so later calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

QString VistaButtonAccessible::plainCaption(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    // For example, "&Save && Exit" gives "Save & Exit", and a lone "&" at the very end is dropped.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An ampersand marks the next character, which stays ("&&" is one "&").
        if (caption.at(i) == u'&' && ++i == caption.size())
            break;
        out += caption.at(i);
    }
    return out;
}

QString VistaButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        if (!button()->accessibleName().isEmpty())
            return button()->accessibleName();
        return plainCaption(button()->Caption());
    case QAccessible::Accelerator: {
        // "&Save" gives Alt+S; a caption without a mnemonic gives an empty sequence.
        const QKeySequence key = QKeySequence::mnemonic(button()->Caption());
        return key.isEmpty() ? QString() : key.toString(QKeySequence::NativeText);
    }
    default: return QAccessibleWidget::text(t);
    }
}

QAccessible::State VistaButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The widget stays enabled to keep receiving input; the flag decides.
    s.disabled = !button()->Enabled();
    // Enabled can only take focusability away; a button the base class reports as not focusable
    // stays so.
    s.focusable = s.focusable && button()->Enabled();
    s.pressed = button()->IsPressed();
    return s;
}

QStringList VistaButtonAccessible::actionNames() const
{
    QStringList names;
    if (button()->Enabled())
        names << pressAction();
    names << QAccessibleWidget::actionNames();
    return names;
}

void VistaButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction()) {
        // A disabled button raises no Click, whichever way it is pressed.
        if (button()->Enabled())
            emit button()->Click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList VistaButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction()) {
        const QString key = text(QAccessible::Accelerator);
        // Without this check a button without a mnemonic would report one empty key binding
        // instead of none.
        if (!key.isEmpty())
            return {key};
        return {};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
