#pragma once

#include <QImage>
#include <QString>

// Reads a picture file, in the format its name says first. Asked without a
// format, Qt loads every image-format plugin to ask whether it reads the
// file, even for a PNG, which is built in; that cost falls on start-up. A
// file whose name does not match its content is still read by its content.
// A null image means the file could not be read.
QImage readPictureFile(const QString& path);
