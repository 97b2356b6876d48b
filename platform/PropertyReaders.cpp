/*
 * Turns QVariant property values into typed ones and throws HostError for those that do not fit:
 * 13 for a wrong type, 6 for a number out of range, 481 for a picture that cannot be loaded. The
 * readers count on typeMismatch not returning.
 */
#include "PropertyReaders.h"

#include "HostError.h"

#include <QFont>
#include <QImage>
#include <limits>

namespace PropertyReaders {

void typeMismatch() { throw HostError(13, "Type mismatch"); }

QString readString(const QVariant& v)
{
    if (!v.canConvert<QString>())
        typeMismatch();
    return v.toString();
}

bool readBool(const QVariant& v)
{
    // canConvert judges the type, not the content.
    if (!v.canConvert<bool>())
        typeMismatch();
    return v.toBool();
}

// A 16-bit Integer of the host.
int readInteger(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        typeMismatch();
    // 32767 passes, 32768 overflows.
    if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        throw HostError(6, "Overflow");
    return int(n);
}

// Colours arrive as int or qint64 (system colours have the top bit set).
std::uint32_t readColor(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        typeMismatch();
    // Signed and unsigned forms are both taken: -2147483633 and 2147483663 each give 0x8000000F.
    if (n < std::numeric_limits<qint32>::min() || n > qlonglong(std::numeric_limits<std::uint32_t>::max()))
        throw HostError(6, "Overflow");
    return std::uint32_t(n);
}

QFont readFont(const QVariant& v)
{
    // The exact type is required, so a string that Qt could convert to a font is refused.
    if (v.typeId() != QMetaType::QFont)
        typeMismatch();
    return v.value<QFont>();
}

QImage readPicture(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A string is taken as a file path; an empty one gives an empty picture.
    if (v.typeId() == QMetaType::QString) {
        const QString source = v.toString();
        QImage image;
        if (!source.isEmpty()) {
            if (!image.load(source))
                throw HostError(481, "Invalid picture");
            // The path travels with the image as its "source" text.
            image.setText("source", source);
        }
        return image;
    }
    if (!v.canConvert<QImage>())
        typeMismatch();
    return v.value<QImage>();
}

}  // namespace PropertyReaders
