/*
 * Tries the decoder named by the lower-cased suffix, then lets QImage choose one if that yields a
 * null image.
 */
#include "platform/services/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

QImage readPictureFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    QImageReader byName(path, QFileInfo(path).suffix().toLower().toLatin1());
    byName.setAutoDetectImageFormat(false);
    QImage image = byName.read();
    if (image.isNull())
        image.load(path);
    return image;
}
