#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

// The notifications under a window that screen readers are told of when
// they appear: the shown objects with the notification role, each with its
// accessible object's id and its words.
inline std::vector<std::pair<QAccessible::Id, QString>> shownNotifications(QWidget* window)
{
    std::vector<std::pair<QAccessible::Id, QString>> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a && a->role() == QAccessible::Notification && w->isVisible())
            found.emplace_back(QAccessible::uniqueId(a), a->text(QAccessible::Name));
    }
    return found;
}
