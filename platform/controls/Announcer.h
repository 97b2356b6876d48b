#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Tells a screen reader a short message the moment it happens, wherever the
// keyboard focus is. Screen readers speak a notification when it appears
// and ignore changes to controls that do not have the focus, so each
// message is a new notification of no size, named by the message, that
// appears and stays until the next. Nothing of it is drawn.
class Announcer : public QObject {
    Q_OBJECT
public:
    // The notifications are children of `window`.
    explicit Announcer(QWidget* window);

    // Says `words` once; an empty message says nothing.
    void announce(const QString& words);

private:
    QPointer<QWidget> window_;
    // A new object for each message: screen readers keep an object's name
    // once read and Qt 6.4 does not tell them the new one when it changes.
    QPointer<QWidget> shown_;
};
