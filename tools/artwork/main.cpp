// velko-artwork: redraws the application's bitmaps.
// Usage: QT_QPA_PLATFORM=offscreen velko-artwork <output-dir> [<desktop-icons-dir>]

#include "tools/artwork/Artwork.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Checks the arguments, creates the output directory and runs the drawing steps as one && chain,
// so the first failure skips the rest. The order matters: the encoder's self-test precedes all
// drawing, and checkBusyGif follows writeBusyGif. The optional icon directory is created only
// after the whole chain succeeds. The exit code is 2 for wrong usage, 1 for a failure and 0
// otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: velko-artwork <output-dir> [<desktop-icons-dir>]\n");
        return 2;
    }
    const QString dir = args.at(1);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }

    const bool ok = artwork::selfTestGifEncoder() && artwork::writeBackground(dir) && artwork::writeIcons(dir) &&
                    artwork::writeGlyphs(dir) && artwork::writeBusyGif(dir) && artwork::writeProductsArtwork(dir) &&
                    artwork::checkBusyGif(dir) && artwork::writeShareStrip(dir) && artwork::writeHandCursor(dir);
    if (ok && args.size() == 3) {
        const QString iconDir = args.at(2);
        if (!QDir().mkpath(iconDir)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(iconDir));
            return 1;
        }
        return artwork::writeDesktopIcons(iconDir) ? 0 : 1;
    }
    return ok ? 0 : 1;
}
