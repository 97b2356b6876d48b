#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// Reads a picture file, in the format its name says first. Asked without a
// format, Qt loads every image-format plugin to ask whether it reads the
// file, even for a PNG, which is built in; that cost falls on start-up. A
// file whose name does not match its content is still read by its content.
// A null image means the file could not be read; any other carries the path
// it was read from as its "source" text.
// While a PictureReadAhead that names the path lives, the picture comes from
// it; readPictureFile may be called from any thread.
QImage readPictureFile(const QString& path);

// Reads the pictures a window is about to need on a worker thread, in the
// order given, while the window's controls are built on the calling thread.
// readPictureFile of a named path takes the picture read ahead, waiting only
// if the worker is reading that very file; a path the worker has not reached
// yet is read by the caller itself, and the worker skips it. So the result is
// the one readPictureFile would give, and never later. The destructor lets
// the worker finish the file it is reading and waits for it; afterwards
// every path is read from its file again. Read-aheads may nest; the newest
// one answers for the paths it names.
class PictureReadAhead {
public:
    explicit PictureReadAhead(const QStringList& paths);
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};
