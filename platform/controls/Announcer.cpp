/*
 * Speaks words through the screen reader by showing an invisible child widget with the
 * Notification role and the words as its name. Each announcement replaces the widget of the one
 * before.
 */
#include "platform/controls/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The notification itself: a widget that draws nothing and takes nothing.
class Notice final : public QWidget {
public:
    explicit Notice(QWidget* parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
    }
};

QAccessibleInterface* createInterface(const QString&, QObject* object)
{
    // Notice has no Q_OBJECT, so its class name would read QWidget; the cast is what tells it
    // apart.
    if (auto* notice = dynamic_cast<Notice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* window) : QObject(window), window_(window)
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

void Announcer::announce(const QString& words)
{
    if (words.isEmpty() || !window_)
        return;
    delete shown_.data();
    auto* notice = new Notice(window_);
    // Named before it is shown, so the words are in place when it appears.
    notice->setAccessibleName(words);
    notice->show();
    shown_ = notice;
}
