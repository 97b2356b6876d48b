// velko-artwork: redraws the application's bitmaps.
// Usage: QT_QPA_PLATFORM=offscreen velko-artwork <output-dir>

#include "Artwork.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: velko-artwork <output-dir>\n");
        return 2;
    }
    const QString dir = args.at(1);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }

    const bool ok = artwork::selfTestGifEncoder()
        && artwork::writeBackground(dir)
        && artwork::writeIcons(dir)
        && artwork::writeGlyphs(dir)
        && artwork::writeBusyGif(dir)
        && artwork::writeProductsArtwork(dir)
        && artwork::checkBusyGif(dir);
    return ok ? 0 : 1;
}
