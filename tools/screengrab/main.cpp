// Saves a picture of the whole X screen (or of one window region), for the
// README's screenshot taken from the real program under Xvfb.
//
// With --settle SECONDS it first waits for something to appear on the screen
// and then for the screen to stop changing (a running busy animation keeps
// it changing), at most SECONDS in all, and crops the picture to what
// differs from the screen's background.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QImage grabScreen(QScreen* screen)
{
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel unlike the top-left corner's.
QRect contentRect(const QImage& img)
{
    const QRgb ground = img.pixel(0, 0);
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (row[x] == ground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Returns false when the time ran out first; the last picture is kept.
bool settle(QScreen* screen, int seconds, QImage& out)
{
    const int steps = seconds * 4;
    int unchanged = 0;
    QImage previous;
    for (int i = 0; i < steps; ++i) {
        QThread::msleep(250);
        out = grabScreen(screen);
        if (contentRect(out).isEmpty()) {
            unchanged = 0;
            continue;
        }
        unchanged = out == previous ? unchanged + 1 : 0;
        previous = out;
        if (unchanged >= 6)  // still for 1.5 s
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velko-screengrab OUT.png [x y w h | --settle SECONDS]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (argc == 4 && std::strcmp(argv[2], "--settle") == 0) {
        const int seconds = std::atoi(argv[3]);
        if (seconds <= 0) {
            std::fprintf(stderr, "velko-screengrab: --settle needs a number of seconds above 0\n");
            return 2;
        }
        QImage shot;
        const bool settled = settle(screen, seconds, shot);
        if (!settled)
            std::fprintf(stderr, "velko-screengrab: the screen was still changing after %d s\n", seconds);
        const QRect content = contentRect(shot);
        if (!content.isEmpty())
            shot = shot.copy(content);
        if (shot.isNull() || !shot.save(out)) {
            std::fprintf(stderr, "cannot grab or save the screen\n");
            return 1;
        }
        return settled ? 0 : 3;
    }
    QPixmap shot = argc >= 6 ? screen->grabWindow(0, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]))
                             : screen->grabWindow(0);
    if (shot.isNull() || !shot.save(out)) {
        std::fprintf(stderr, "cannot grab or save the screen\n");
        return 1;
    }
    return 0;
}
