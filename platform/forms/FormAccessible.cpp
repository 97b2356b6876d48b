/*
 * Registers a factory with Qt's accessibility layer that presents a Form, while it is a top-level
 * window, with the Window role.
 */
#include "platform/forms/FormAccessible.h"

#include "platform/forms/Form.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* createFormInterface(const QString& className, QObject* object)
{
    // Qt tries each base class name in turn, so classes derived from Form arrive here too.
    if (className == QLatin1String("Form") && object && object->isWidgetType())
        if (auto* form = qobject_cast<Form*>(object); form && form->isWindow())
            return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

}  // namespace

void installFormAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(createFormInterface);
        return true;
    }();
    (void)installed;
}
