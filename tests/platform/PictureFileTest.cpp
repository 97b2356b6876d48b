/*
 * Writes small pictures to temporary files and reads them back through readPictureFile, checking
 * that a wrong or absent suffix does not stop a picture from being read. The sample image is
 * encoded in memory once per table row, so a row can pair a name with the bytes of another format.
 * Names without a file, bytes that are no picture and an empty path must each give a null image.
 */
#include "platform/services/PictureFile.h"

#include "tests/support/TempFiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage sample()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(63, 72, 204));
    // The single white pixel sits in the last corner, so a mirrored decode cannot equal the
    // sample.
    image.setPixel(2, 1, qRgb(255, 255, 255));
    return image;
}

QByteArray encoded(const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sample().save(&buffer, format);
    return bytes;
}

struct PictureCase {
    const char* name;
    QByteArray bytes;  // written under name; empty: no file at all
    bool readable;
    bool exact;  // lossless, so every pixel must match
};

}  // namespace

TEST(PictureFileTest, ReadsByNameThenByContent)
{
    TempFiles files;
    const PictureCase cases[] = {
        {"plain.png", encoded("PNG"), true, true},
        {"photo.jpg", encoded("JPEG"), true, false},
        {"upper.PNG", encoded("PNG"), true, true},
        {"misnamed.jpg", encoded("PNG"), true, true},
        {"misnamed.png", encoded("JPEG"), true, false},
        {"nosuffix", encoded("PNG"), true, true},
        {"missing.png", QByteArray(), false, false},
        {"garbage.png", QByteArray("not a picture at all"), false, false},
    };
    for (const PictureCase& c : cases) {
        const QString path = c.bytes.isEmpty() ? files.path(QString::fromLatin1(c.name))
                                               : files.write(QString::fromLatin1(c.name), c.bytes);
        const QImage image = readPictureFile(path);
        EXPECT_EQ(!image.isNull(), c.readable) << c.name;
        if (!c.readable)
            continue;
        EXPECT_EQ(image.size(), QSize(3, 2)) << c.name;
        if (c.exact) {
            // QImage equality compares formats too, hence the conversion to the sample's.
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), sample()) << c.name;
        }
    }
    EXPECT_TRUE(readPictureFile(QString()).isNull());
}
