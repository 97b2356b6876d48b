// Watches the real program's window on the X screen while it checksums a
// large file and reports whether the busy animation shows anything: it does
// only when busy.gif was found beside the program's binary.
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "tests/support/WindowOnScreen.h"

namespace {
// The busy animation's place in the window at its design size.
const QRect kAnimation(712, 344, 41, 33);

// Pixels of the animation's area that are clearly not the white ground.
int drawnPixels(const QImage& img, QPoint origin)
{
    int n = 0;
    const QRect area = kAnimation.translated(origin);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 200 ? 1 : 0;
    return n;
}
}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: busy_probe SECONDS OUT.png\n");
        return 2;
    }
    const int attempts = std::atoi(argv[1]) * 10;
    QImage img;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QThread::msleep(100);
        img = grabScreen();
        QPoint origin;
        if (!findOrigin(img, origin))
            continue;
        const int drawn = drawnPixels(img, origin);
        if (drawn >= 20) {
            img.save(QString::fromLocal8Bit(argv[2]));
            std::printf("busy animation seen: %d drawn pixels\n", drawn);
            return 0;
        }
    }
    img.save(QString::fromLocal8Bit(argv[2]));
    std::printf("busy animation not seen\n");
    return 1;
}
