#include "tools/artwork/Artwork.h"

#include <QColor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace artwork {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kVisibleWidth = 761;
constexpr int kVisibleHeight = 449;
constexpr double kBlue[3] = {63, 72, 204};

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Natural cubic spline through a few knots, evaluated by x.
class Spline {
public:
    template <std::size_t N>
    explicit Spline(const std::array<std::array<double, 2>, N>& knots)
    {
        for (const auto& k : knots) {
            xs_.push_back(k[0]);
            ys_.push_back(k[1]);
        }
        const std::size_t n = xs_.size();
        m_.assign(n, 0.0);  // second derivatives; zero at both ends
        std::vector<double> c(n, 0.0), d(n, 0.0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h0 = xs_[i] - xs_[i - 1];
            const double h1 = xs_[i + 1] - xs_[i];
            const double a = h0, b = 2 * (h0 + h1), cc = h1;
            const double rhs = 6 * ((ys_[i + 1] - ys_[i]) / h1 - (ys_[i] - ys_[i - 1]) / h0);
            const double denom = b - a * c[i - 1];
            c[i] = cc / denom;
            d[i] = (rhs - a * d[i - 1]) / denom;
        }
        for (std::size_t i = n - 2; i >= 1; --i)
            m_[i] = d[i] - c[i] * m_[i + 1];
    }

    double operator()(double x) const
    {
        std::size_t i = 0;
        while (i + 2 < xs_.size() && x > xs_[i + 1])
            ++i;
        const double h = xs_[i + 1] - xs_[i];
        const double a = (xs_[i + 1] - x) / h;
        const double b = (x - xs_[i]) / h;
        return a * ys_[i] + b * ys_[i + 1] + ((a * a * a - a) * m_[i] + (b * b * b - b) * m_[i + 1]) * h * h / 6;
    }

private:
    std::vector<double> xs_, ys_, m_;
};

// Right edge of the lined panel: a gentle bow between x = 262 and 290.
double panelRightEdge(double y)
{
    const double t = (y - 360.0) / 360.0;
    return 262.0 + 28.0 * (1.0 - t * t);
}

// Strength (0..1) of the lined panel at a pixel centre.
double panelAmount(double x, double y)
{
    const double edge = panelRightEdge(y);
    // Grows from nothing at x = 100 to full strength at the edge...
    const double across = smoothstep(100.0, edge, x);
    // ...then stops, with a one pixel soft step so the bow is not jagged.
    const double cut = std::clamp(edge - x + 0.5, 0.0, 1.0);
    // Fades out towards the bottom of the white area.
    const double down = 1.0 - smoothstep(585.0, 640.0, y);
    return across * cut * down;
}

void drawCheck(QPainter& p)
{
    // The mark spans x 25..81, y 16..56 including its outline.
    const QRectF box(26.4, 17.4, 54.2, 38.2);
    const QPainterPath path = checkMarkPath(box);

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, QColor(170, 212, 75));
    fill.setColorAt(1.0, QColor(132, 178, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);

    // Highlight: a thin white stroke just inside the upper edges.
    p.save();
    p.setClipPath(path);
    const QPainterPath top = checkMarkPath(box.translated(0.0, 3.2));
    QPainterPath line;
    line.moveTo(top.elementAt(0));
    line.lineTo(top.elementAt(1));
    line.lineTo(top.elementAt(2));
    line.lineTo(top.elementAt(3));
    QPen shine(QColor(255, 255, 255, 230), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.restore();

    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

}  // namespace

bool writeBackground(const QString& dir)
{
    const Rgb white{255, 255, 255};
    const Rgb blue{kBlue[0], kBlue[1], kBlue[2]};
    const Rgb panelDark{222, 226, 230};
    const Rgb panelLight{240, 242, 244};
    const Rgb shadow{150, 154, 160};

    const std::array<std::array<double, 2>, 4> knots{{{0, 84}, {500, 122}, {760, 175}, {1024, 258}}};
    const Spline bandEdge(knots);

    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int x = 0; x < kWidth; ++x) {
        const double cx = x + 0.5;
        const double edge = bandEdge(cx);
        for (int y = 0; y < kHeight; ++y) {
            const double cy = y + 0.5;
            Rgb c = white;

            // Lined panel: every fourth row is lighter than the three after it.
            const double amount = panelAmount(cx, cy);
            if (amount > 0.0)
                c = mix(c, (y % 4 == 0) ? panelLight : panelDark, amount);

            // Shadow cast by the band, soft over about 12 pixels.
            const double below = cy - edge;
            if (below > -0.5 && below < 12.0) {
                const double t = 1.0 - std::clamp(below, 0.0, 12.0) / 12.0;
                c = mix(c, shadow, 0.55 * t * t);
            }

            // The band itself, with the curved lower edge antialiased.
            const double cover = std::clamp(edge - y, 0.0, 1.0);
            c = mix(c, blue, cover);

            // Bottom band.
            if (y >= 705)
                c = blue;

            img.setPixel(x, y, qRgb(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b))));
        }
    }

    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawCheck(p);
    }

    // The window shows the top-left 761 x 449 pixels, and resizing scales the
    // window and the picture alike, so no other pixel ever appears; only that
    // part is stored, which makes the picture quicker to decode at start-up.
    // It is stored uncompressed (binary PPM, kept uncompressed in the
    // program's resources too): reading it is a copy, where inflating a PNG
    // of it took about 2.5 ms of a start-up core.
    const QImage out = img.copy(0, 0, kVisibleWidth, kVisibleHeight).convertToFormat(QImage::Format_RGB888);
    const QString file = QDir(dir).filePath(QStringLiteral("background.ppm"));
    if (!out.save(file, "PPM")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("background.ppm  %dx%d RGB\n", out.width(), out.height());
    return true;
}

}  // namespace artwork
