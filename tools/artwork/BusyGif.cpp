#include "tools/artwork/Artwork.h"
#include "tools/artwork/GifWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImageReader>
#include <QMovie>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace artwork {
namespace {

constexpr int kWidth = 41;
constexpr int kHeight = 33;
constexpr int kFrames = 12;
constexpr int kDots = 8;
constexpr int kDelayCs = 8;             // 80 ms a frame
constexpr int kInk[3] = {63, 72, 204};  // the banner blue

// Palette entry i is white blended i/255 of the way towards the ink, so a
// pixel's index is simply how much ink covers it.
std::vector<GifWriter::Colour> inkRamp()
{
    std::vector<GifWriter::Colour> pal;
    for (int i = 0; i < 256; ++i) {
        GifWriter::Colour c;
        for (int ch = 0; ch < 3; ++ch)
            c[std::size_t(ch)] = std::uint8_t(std::lround(255.0 + (kInk[ch] - 255.0) * i / 255.0));
        pal.push_back(c);
    }
    return pal;
}

// Ink coverage (0..255) for one frame: a ring of dots, the brightest one
// moving clockwise, the others trailing off behind it.
std::vector<std::uint8_t> renderFrame(int frame)
{
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        const QPointF centre(kWidth / 2.0, kHeight / 2.0);
        const double ringRadius = 11.5;
        const double dotRadius = 3.3;
        const double head = 360.0 * frame / kFrames;
        for (int i = 0; i < kDots; ++i) {
            const double angle = 360.0 * i / kDots;
            // Twelve frames against eight dots: the head often sits between
            // two dots, so the one just ahead brightens in step as it nears.
            const double behind = std::fmod(head - angle + 360.0, 360.0);
            const double step = 360.0 / kDots;
            const double glow =
                behind > 360.0 - step ? (behind - (360.0 - step)) / step : std::pow(1.0 - behind / (360.0 - step), 1.6);
            const double level = 0.14 + 0.86 * glow;
            const double rad = angle * std::numbers::pi / 180.0;
            const QPointF at(centre.x() + ringRadius * std::sin(rad), centre.y() - ringRadius * std::cos(rad));
            p.setBrush(QColor(0, 0, 0, int(std::lround(level * 255.0))));
            p.drawEllipse(at, dotRadius, dotRadius);
        }
    }
    std::vector<std::uint8_t> ink;
    ink.reserve(std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ink.push_back(std::uint8_t(qAlpha(img.pixel(x, y))));
    return ink;
}

// Decodes `data` with Qt and compares every frame with what was encoded.
bool decodesTo(const QByteArray& data, int w, int h, const std::vector<GifWriter::Colour>& pal,
               const std::vector<std::vector<std::uint8_t>>& frames, const char* what)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "gif");
    int n = 0;
    QImage img;
    while (reader.read(&img)) {
        if (n >= int(frames.size()) || img.width() != w || img.height() != h) {
            std::fprintf(stderr, "%s: unexpected frame %d (%dx%d)\n", what, n, img.width(), img.height());
            return false;
        }
        const auto& f = frames[std::size_t(n)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto& c = pal[f[std::size_t(y * w + x)]];
                if (img.pixel(x, y) != qRgb(c[0], c[1], c[2])) {
                    std::fprintf(stderr, "%s: frame %d differs at %d,%d\n", what, n, x, y);
                    return false;
                }
            }
        ++n;
    }
    if (n != int(frames.size())) {
        std::fprintf(stderr, "%s: decoded %d of %zu frames (%s)\n", what, n, frames.size(),
                     qPrintable(reader.errorString()));
        return false;
    }
    return true;
}

QByteArray toByteArray(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

bool writeBusyGif(const QString& dir)
{
    const auto pal = inkRamp();
    GifWriter gif(kWidth, kHeight, pal);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f) {
        frames.push_back(renderFrame(f));
        gif.addFrame(frames.back(), kDelayCs);
    }
    const auto data = gif.finish();
    if (!decodesTo(toByteArray(data), kWidth, kHeight, pal, frames, "busy.gif"))
        return false;
    const QString file = QDir(dir).filePath(QStringLiteral("busy.gif"));
    if (!GifWriter::saveFile(file.toStdString(), data)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("busy.gif        %dx%d, %d frames, %zu bytes\n", kWidth, kHeight, kFrames, data.size());
    return true;
}

bool checkBusyGif(const QString& dir)
{
    const QString file = QDir(dir).filePath(QStringLiteral("busy.gif"));
    QImageReader reader(file);
    const QSize size = reader.size();
    const int count = reader.imageCount();
    const int loops = reader.loopCount();
    // The reader only knows a frame's delay once it has decoded it.
    int decoded = 0;
    int delay = -1;
    QImage img;
    while (reader.read(&img)) {
        const int d = reader.nextImageDelay();
        if (decoded == 0)
            delay = d;
        else if (d != delay)
            delay = -1;  // uneven timing would be a fault here
        ++decoded;
    }

    QMovie movie(file);
    const int movieFrames = movie.frameCount();
    movie.jumpToFrame(0);
    const int movieDelay = movie.nextFrameDelay();

    std::printf("check busy.gif: %dx%d, %d frames (%d decoded, QMovie %d), %d ms (QMovie %d ms), loop %s\n",
                size.width(), size.height(), count, decoded, movieFrames, delay, movieDelay,
                loops < 0 ? "forever" : qPrintable(QString::number(loops)));
    return size == QSize(kWidth, kHeight) && count == kFrames && decoded == kFrames && movieFrames == kFrames &&
           delay == kDelayCs * 10 && loops < 0;
}

bool selfTestGifEncoder()
{
    // Noise defeats the dictionary, so the table fills and is reset many
    // times; small palettes cover the narrow starting code sizes.
    std::mt19937 rng(20240607u);
    struct Case {
        int w, h, colours, frames;
    };
    for (const Case c :
         {Case{300, 200, 256, 2}, Case{97, 61, 5, 3}, Case{64, 64, 2, 2}, Case{1, 1, 1, 1}, Case{255, 3, 16, 1}}) {
        std::vector<GifWriter::Colour> pal;
        for (int i = 0; i < c.colours; ++i)
            pal.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11)});
        GifWriter gif(c.w, c.h, pal);
        std::vector<std::vector<std::uint8_t>> frames;
        for (int f = 0; f < c.frames; ++f) {
            std::vector<std::uint8_t> px(std::size_t(c.w * c.h));
            // First frame noise, later ones runs, to hit both long and short strings.
            for (std::size_t i = 0; i < px.size(); ++i)
                px[i] =
                    std::uint8_t(f == 0 ? rng() % unsigned(c.colours) : (i / 7 + unsigned(f)) % unsigned(c.colours));
            gif.addFrame(px, 5);
            frames.push_back(std::move(px));
        }
        const QByteArray data = toByteArray(gif.finish());
        char what[64];
        std::snprintf(what, sizeof what, "gif self-test %dx%d/%d", c.w, c.h, c.colours);
        if (!decodesTo(data, c.w, c.h, pal, frames, what))
            return false;
    }
    std::printf("gif encoder self-test passed\n");
    return true;
}

}  // namespace artwork
