#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace artwork {

// Outline of the check mark, scaled into `box`.
QPainterPath checkMarkPath(const QRectF& box);

// Each writer saves its file(s) into `dir` and returns false on failure.
bool writeBackground(const QString& dir);
bool writeIcons(const QString& dir);
bool writeGlyphs(const QString& dir);
bool writeBusyGif(const QString& dir);
// The desktop's icons for install: a 256 px picture and a scalable SVG.
bool writeDesktopIcons(const QString& dir);
// The share strip (checked after writing) and its hand cursor.
bool writeShareStrip(const QString& dir);
bool writeHandCursor(const QString& dir);
// Banners, product box and window icon of the products window.
bool writeProductsArtwork(const QString& dir);

// Reads busy.gif back and prints what the decoder sees.
bool checkBusyGif(const QString& dir);
// Round-trips a large noisy picture through the GIF encoder so the
// code-size growth and table resets get exercised too.
bool selfTestGifEncoder();

QImage renderIcon(int size);

}  // namespace artwork
