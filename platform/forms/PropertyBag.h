#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Design-time properties of a user control, as its hosting form stores them.
// Keys are compared without regard to letter case; the order of writing is kept.
// Values are plain QVariants: QString, bool, int, qint64 (colours), double,
// QFont ("Font" keys) and QImage (pictures).
class PropertyBag {
public:
    // The stored value, or defaultValue when the key is absent.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue = {}) const;

    // Stores value under key. With a valid defaultValue equal to value the key
    // is left out, so the stored form only holds what differs.
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue = {});

    bool contains(const QString& key) const;
    // The keys in the order they were first written.
    QStringList keys() const;

    // Conversion to and from a window definition's "properties" object.
    // Fonts are {"font": {"name", "size", "bold", "italic", "underline"}},
    // pictures {"picture": "<path or :/resource>"} (the image keeps its source
    // path in its "source" text so it writes back the same).
    // A font size out of range throws HostError (see checkedPointSize);
    // numbers are kept as int, qint64 or double as they fit.
    QJsonObject toJson() const;
    static PropertyBag fromJson(const QJsonObject& object);
    // The picture paths such an object names, in order, so that they can be
    // read ahead before fromJson reads them.
    static QStringList picturesNamedIn(const QJsonObject& object);

    // A stored font size, checked: above 0 (else error 380 "Invalid property
    // value") and at most kMaxPointSize (else error 6 "Overflow"), so no
    // absurd size reaches the font engine.
    static constexpr double kMaxPointSize = 2048;
    static double checkedPointSize(double size);

private:
    qsizetype indexOf(const QString& key) const;
    QList<QPair<QString, QVariant>> entries_;
};
