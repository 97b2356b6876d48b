#include "platform/forms/PropertyReaders.h"

#include "common/HostError.h"
#include "platform/services/PictureFile.h"

#include <QFont>
#include <QImage>
#include <cmath>
#include <limits>

namespace PropertyReaders {

void typeMismatch()
{
    throw HostError(HostErrors::TypeMismatch, "Type mismatch");
}

QString readString(const QVariant& v)
{
    if (!v.canConvert<QString>())
        typeMismatch();
    return v.toString();
}

bool readBool(const QVariant& v)
{
    if (!v.canConvert<bool>())
        typeMismatch();
    return v.toBool();
}

namespace {

// A whole number in [min, max]. A stored double converts as the host converts
// one to an integer (to nearest, ties to even) and is range-checked before it
// is cast, so no value is undefined.
qlonglong wholeNumber(const QVariant& v, qlonglong min, qlonglong max)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = std::nearbyint(v.toDouble());
        if (!(d >= double(min) && d <= double(max)))  // also NaN
            throw HostError(HostErrors::Overflow, "Overflow");
        return qlonglong(d);
    }
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        typeMismatch();
    if (n < min || n > max)
        throw HostError(HostErrors::Overflow, "Overflow");
    return n;
}

}  // namespace

// A 16-bit Integer of the host.
int readInteger(const QVariant& v)
{
    return int(wholeNumber(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

// Colours arrive as int or qint64 (system colours have the top bit set).
std::uint32_t readColor(const QVariant& v)
{
    return std::uint32_t(wholeNumber(v, std::numeric_limits<qint32>::min(), std::numeric_limits<std::uint32_t>::max()));
}

QFont readFont(const QVariant& v)
{
    if (v.typeId() != QMetaType::QFont)
        typeMismatch();
    return v.value<QFont>();
}

QImage readPicture(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QString source = v.toString();
        QImage image = readPictureFile(source);
        if (!source.isEmpty() && image.isNull())
            throw HostError(HostErrors::InvalidPicture, "Invalid picture");
        return image;
    }
    if (!v.canConvert<QImage>())
        typeMismatch();
    return v.value<QImage>();
}

}  // namespace PropertyReaders
