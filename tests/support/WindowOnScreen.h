#pragma once

// Finding the program's window in a grab of the X screen, for the probes
// that look at the real program from outside.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>

// The window's top band; its first pixel (in reading order) is the window's
// top-left corner.
inline const QRgb kBand = qRgb(63, 72, 204);

inline bool findOrigin(const QImage& img, QPoint& origin)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == kBand) {
                origin = {x, y};
                return true;
            }
    return false;
}

// The whole primary screen as it is now.
inline QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}
