#include "platform/services/PictureFile.h"

#include "tests/support/TempFiles.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QResource>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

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

QByteArray encoded(const char* format, const QImage& image = sample())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 picture of one grey level, so that which file was read shows.
QImage grey(int level)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

int greyOf(const QImage& image)
{
    return image.isNull() ? -1 : qRed(image.pixel(0, 0));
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
        EXPECT_EQ(image.text("source"), path) << c.name;
        if (c.exact) {
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), sample()) << c.name;
        }
    }
    EXPECT_TRUE(readPictureFile(QString()).isNull());
}

// Read ahead, every kind of file gives what a plain read gives, asked once or
// twice; a path the read-ahead does not name is read from its file.
TEST(PictureReadAheadTest, GivesWhatAPlainReadGives)
{
    TempFiles files;
    const QString png = files.write("a.png", encoded("PNG"));
    const QString jpg = files.write("b.jpg", encoded("JPEG"));
    const QString ppm = files.write("c.ppm", encoded("PPM"));
    const QString garbage = files.write("d.png", QByteArray("not a picture at all"));
    const QString missing = files.path("e.png");
    const QString other = files.write("f.png", encoded("PNG", grey(7)));
    const QStringList named{png, jpg, ppm, garbage, missing, png};
    std::vector<QImage> plain;
    for (const QString& path : named)
        plain.push_back(readPictureFile(path));

    const PictureReadAhead ahead(named);
    for (qsizetype i = 0; i < named.size(); ++i) {
        const QImage image = readPictureFile(named.at(i));
        EXPECT_EQ(image.isNull(), plain.at(std::size_t(i)).isNull()) << qPrintable(named.at(i));
        EXPECT_EQ(image, plain.at(std::size_t(i))) << qPrintable(named.at(i));
    }
    EXPECT_EQ(greyOf(readPictureFile(other)), 7);
    EXPECT_TRUE(readPictureFile(QString()).isNull());
}

// What was read ahead is the file as it was then, while the read-ahead lives;
// afterwards the file is read again.
TEST(PictureReadAheadTest, EndsWithItsLifetime)
{
    TempFiles files;
    const QString path = files.write("pic.png", encoded("PNG", grey(10)));
    {
        const PictureReadAhead ahead({path});
        EXPECT_EQ(greyOf(readPictureFile(path)), 10);
        files.write("pic.png", encoded("PNG", grey(20)));
        EXPECT_EQ(greyOf(readPictureFile(path)), 10);
    }
    EXPECT_EQ(greyOf(readPictureFile(path)), 20);
}

// The newest read-ahead answers for its paths; the one it nests in still
// answers for the rest, and for all of its own once the newer one is gone.
TEST(PictureReadAheadTest, Nests)
{
    TempFiles files;
    const QString shared = files.write("shared.png", encoded("PNG", grey(1)));
    const QString outerOnly = files.write("outer.png", encoded("PNG", grey(2)));
    const PictureReadAhead outer({shared, outerOnly});
    EXPECT_EQ(greyOf(readPictureFile(shared)), 1);
    EXPECT_EQ(greyOf(readPictureFile(outerOnly)), 2);
    files.write("shared.png", encoded("PNG", grey(3)));
    files.write("outer.png", encoded("PNG", grey(4)));
    {
        const PictureReadAhead inner({shared});
        EXPECT_EQ(greyOf(readPictureFile(shared)), 3);
        EXPECT_EQ(greyOf(readPictureFile(outerOnly)), 2);
    }
    EXPECT_EQ(greyOf(readPictureFile(shared)), 1);
}

// Many threads asking for many files in every order, while the worker reads
// them: each gets its own file's picture (the thread-sanitizer stage runs
// this too). A read-ahead left with files nobody asked for ends at once.
TEST(PictureReadAheadTest, ManyReadersEachGetTheirFile)
{
    TempFiles files;
    QStringList paths;
    for (int i = 0; i < 60; ++i)
        paths << files.write(QStringLiteral("p%1.png").arg(i), encoded("PNG", grey(i)));
    {
        const PictureReadAhead ahead(paths);
        std::vector<std::thread> readers;
        std::vector<std::vector<int>> seen(4);
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&, t] {
                for (int k = 0; k < 60; ++k) {
                    const int i = t % 2 ? 59 - k : (k * 7 + t) % 60;
                    seen[std::size_t(t)].push_back(greyOf(readPictureFile(paths.at(i))) - i);
                }
            });
        for (std::thread& r : readers)
            r.join();
        for (const std::vector<int>& s : seen)
            EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int d) { return d == 0; }));
    }
    const PictureReadAhead untouched(paths);
}

// A resource registered from the program's own memory is read as any other
// and its bytes stay as they were: only pages of a loaded program file are
// given back after a read.
TEST(PictureFileTest, ResourceRegisteredFromMemoryKeepsItsBytes)
{
    QFile file(QStringLiteral(VELKO_REGISTERED_PICTURES));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray copy(bytes.constData(), bytes.size());
    ASSERT_GT(bytes.size(), 1000000);  // many whole pages of its own
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    ASSERT_TRUE(QResource::registerResource(data));
    const QString path = QStringLiteral(":/registered/background.ppm");
    const QImage first = readPictureFile(path);
    const QImage second = readPictureFile(path);
    EXPECT_TRUE(QResource::unregisterResource(data));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(761, 449));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(bytes == copy);
}
