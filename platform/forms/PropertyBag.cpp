/*
 * Holds properties as a list of key and value pairs and converts them to and from JSON. Lookups,
 * writes and removals all go through one linear, case-blind search. JSON has no font or picture
 * type, so each is wrapped in an object whose single key, "font" or "picture", tells the reading
 * side what to rebuild.
 */
#include "platform/forms/PropertyBag.h"

#include "common/HostError.h"
#include "platform/services/PictureFile.h"

#include <QFont>
#include <QImage>
#include <QJsonValue>
#include <cmath>

qsizetype PropertyBag::indexOf(const QString& key) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString& key, const QVariant& defaultValue) const
{
    const qsizetype i = indexOf(key);
    // Only a missing key brings the default; a stored value is returned even if it is null or of
    // another type.
    return i < 0 ? defaultValue : entries_[i].second;
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    const qsizetype i = indexOf(key);
    // An older entry has to go too, or it would survive a return to the default: after writing 10
    // with default 0, writing 0 with default 0 removes the key. Without a valid default the value
    // is stored whatever it is.
    if (defaultValue.isValid() && defaultValue == value) {
        if (i >= 0)
            entries_.removeAt(i);
        return;
    }
    if (i >= 0)
        entries_[i].second = value;
    else
        entries_.append({key, value});
}

bool PropertyBag::contains(const QString& key) const
{
    return indexOf(key) >= 0;
}

namespace {

QJsonValue toJsonValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QFont: {
        const QFont f = v.value<QFont>();
        QJsonObject font{{"name", f.family()},
                         {"size", f.pointSizeF()},
                         {"bold", f.bold()},
                         {"italic", f.italic()},
                         {"underline", f.underline()}};
        return QJsonObject{{"font", font}};
    }
    case QMetaType::QImage: {
        const QImage img = v.value<QImage>();
        // Only the source path is written, never the pixels, so an image without "source" text
        // loses its content here. A null image becomes JSON null.
        return QJsonObject{{"picture", img.isNull() ? QJsonValue() : QJsonValue(img.text("source"))}};
    }
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    default: return v.toString();
    }
}

QVariant fromJsonValue(const QJsonValue& j)
{
    if (j.isBool())
        return j.toBool();
    if (j.isDouble()) {
        // Only a whole number inside qint64's range becomes an integer; any
        // other number stays a double, which the typed readers range-check.
        const double d = j.toDouble();
        constexpr double kTwoTo63 = 9223372036854775808.0;
        // The upper bound is strict because 2^63 itself does not fit qint64. So 3.0 becomes int 3,
        // 4294967295 becomes a qint64 and 0.5 stays a double.
        if (d >= -kTwoTo63 && d < kTwoTo63 && std::trunc(d) == d) {
            const auto whole = static_cast<qint64>(d);
            if (whole >= INT32_MIN && whole <= INT32_MAX)
                return static_cast<int>(whole);
            return whole;
        }
        return d;
    }
    if (j.isObject()) {
        const QJsonObject o = j.toObject();
        if (o.contains("font")) {
            const QJsonObject f = o.value("font").toObject();
            QFont font(f.value("name").toString());
            // An absent size becomes 9.75, since 0 would be refused by the check. Absent style
            // keys mean false.
            font.setPointSizeF(PropertyBag::checkedPointSize(f.value("size").toDouble(9.75)));
            font.setBold(f.value("bold").toBool());
            font.setItalic(f.value("italic").toBool());
            font.setUnderline(f.value("underline").toBool());
            return font;
        }
        if (o.contains("picture")) {
            return readPictureFile(o.value("picture").toString());
        }
    }
    // Strings end up here, but so do null, arrays and objects with neither key, which all give an
    // empty string.
    return j.toString();
}

}  // namespace

double PropertyBag::checkedPointSize(double size)
{
    if (!(size > 0))  // also NaN
        throw HostError(HostErrors::InvalidPropertyValue,
                        QStringLiteral("Invalid property value: font size %1 is not above 0").arg(size).toStdString());
    // Infinity passes the first test and is caught here; exactly 2048 is still accepted.
    if (size > kMaxPointSize)
        throw HostError(
            HostErrors::Overflow,
            QStringLiteral("Overflow: font size %1 is above %2 points").arg(size).arg(kMaxPointSize).toStdString());
    return size;
}

QStringList PropertyBag::keys() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

QJsonObject PropertyBag::toJson() const
{
    // QJsonObject keeps its keys sorted, so the order of writing does not survive a trip through
    // JSON.
    QJsonObject out;
    for (const auto& e : entries_)
        out.insert(e.first, toJsonValue(e.second));
    return out;
}

QStringList PropertyBag::picturesNamedIn(const QJsonObject& object)
{
    QStringList paths;
    for (const QJsonValue& v : object) {
        // A value that is not an object converts to an empty one and yields no path, so plain
        // properties drop out without a type test.
        const QString path = v.toObject().value("picture").toString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

PropertyBag PropertyBag::fromJson(const QJsonObject& object)
{
    PropertyBag bag;
    for (auto it = object.begin(); it != object.end(); ++it)
        bag.entries_.append({it.key(), fromJsonValue(it.value())});
    return bag;
}
