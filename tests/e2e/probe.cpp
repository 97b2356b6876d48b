// Looks at the real program's window on the X screen: waits for it to appear,
// checks that it is centred at its design size and that Compare shows the
// expected look (enabled after a start-up checksum, disabled without one).
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WindowOnScreen.h"

namespace {
const QRgb kDisabledFace = qRgb(244, 244, 244);
}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_probe enabled|disabled OUT.png\n");
        return 2;
    }
    const bool expectEnabled = std::strcmp(argv[1], "enabled") == 0;
    QImage img;
    QPoint origin;
    bool ready = false;
    // Up to 20 s for the program to start, checksum and settle.
    for (int attempt = 0; attempt < 80 && !ready; ++attempt) {
        QThread::msleep(250);
        img = grabScreen();
        if (!findOrigin(img, origin))
            continue;
        const QRgb face = img.pixel(origin + QPoint(672 + 40, 264 + 5));
        ready = expectEnabled ? face != kDisabledFace : face == kDisabledFace;
    }
    img.save(QString::fromLocal8Bit(argv[2]));
    if (!ready) {
        std::fprintf(stderr, "window not seen with Compare %s\n", argv[1]);
        return 1;
    }
    const int expectedX = (img.width() - 761) / 2;
    const int expectedY = (img.height() - 449) / 2;
    if (std::abs(origin.x() - expectedX) > 2 || std::abs(origin.y() - expectedY) > 2) {
        std::fprintf(stderr, "window at %d,%d, expected centred at %d,%d\n", origin.x(), origin.y(), expectedX,
                     expectedY);
        return 1;
    }
    // The band is 761 pixels wide: the window's design width.
    if (img.pixel(origin + QPoint(760, 2)) != kBand || img.pixel(origin + QPoint(761, 2)) == kBand) {
        std::fprintf(stderr, "window is not 761 pixels wide\n");
        return 1;
    }
    std::printf("window centred at %d,%d with Compare %s\n", origin.x(), origin.y(), argv[1]);
    return 0;
}
