// Looks at the real program from outside, as a person would, on the X screen.
//   e2e_probe window enabled|disabled OUT.png
//       waits for the window, checks that it is centred at its design size and
//       that Compare shows the expected look (enabled after a start-up
//       checksum, disabled without one); prints the window's origin "X Y".
//   e2e_probe pixel X Y        prints the screen pixel's "R G B".
//   e2e_probe shot OUT.png     saves the whole screen.
//   e2e_probe clipboard        prints the clipboard's text, exactly.
//   e2e_probe own-clipboard TEXT
//       puts TEXT on the clipboard and keeps it there until another program
//       takes the clipboard (at most 120 s).
#include <QClipboard>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/WindowOnScreen.h"

namespace {
const QRgb kDisabledFace = qRgb(244, 244, 244);

int checkWindow(const char* expectation, const char* out)
{
    const bool expectEnabled = std::strcmp(expectation, "enabled") == 0;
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
    img.save(QString::fromLocal8Bit(out));
    if (!ready) {
        std::fprintf(stderr, "window not seen with Compare %s\n", expectation);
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
    std::printf("%d %d\n", origin.x(), origin.y());
    return 0;
}

bool toInt(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 100000)
        return false;
    value = int(v);
    return true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: e2e_probe window enabled|disabled OUT.png | pixel X Y | shot OUT.png | clipboard | "
                 "own-clipboard TEXT\n");
    return 2;
}
}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return usage();
    const char* command = argv[1];
    if (std::strcmp(command, "window") == 0 && argc == 4)
        return checkWindow(argv[2], argv[3]);
    if (std::strcmp(command, "pixel") == 0 && argc == 4) {
        int x = 0, y = 0;
        if (!toInt(argv[2], x) || !toInt(argv[3], y))
            return usage();
        const QImage img = grabScreen();
        if (!img.rect().contains(x, y)) {
            std::fprintf(stderr, "pixel %d,%d is off the screen\n", x, y);
            return 1;
        }
        const QRgb p = img.pixel(x, y);
        std::printf("%d %d %d\n", qRed(p), qGreen(p), qBlue(p));
        return 0;
    }
    if (std::strcmp(command, "shot") == 0 && argc == 3)
        return grabScreen().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (std::strcmp(command, "clipboard") == 0 && argc == 2) {
        const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (std::strcmp(command, "own-clipboard") == 0 && argc == 3) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QString::fromUtf8(argv[2]));
        QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
            if (!clipboard->ownsClipboard())
                app.quit();
        });
        QTimer::singleShot(120000, &app, &QCoreApplication::quit);
        std::printf("owning\n");
        std::fflush(stdout);
        return app.exec();
    }
    return usage();
}
