#pragma once

#include "engine/ListedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The checksum list a download sits beside (SHA256SUMS, NAME.sha256,
// Fedora's *-CHECKSUM, ...), looked up in the file's own folder. Only lists
// that are plain files of that folder and no larger than kMostBytes are
// read: a link is followed only to a file in the same folder, and nothing
// the list names elsewhere is ever looked at.
class ListBeside {
public:
    static constexpr qint64 kMostBytes = 256 * 1024;
    // Lists matched by a pattern: at most this many are read.
    static constexpr int kMostPatternMatches = 16;

    struct Found {
        QString listName;          // the list's file name: "SHA256SUMS"
        QString listPath;          // where it is: the file's folder and that name
        QByteArray text;           // the list as read, whose signature is checked against these same bytes
        PublishedReading reading;  // Found, or Contradictory: the list names the file twice, differently
    };

    // The first list beside filePath that names it, in the order of
    // candidates(); nothing when none does.
    static std::optional<Found> find(const QString& filePath);

    // The names looked for beside a file called fileName, in order: its own
    // lists first, then the folder's.
    static QStringList candidates(const QString& fileName);
    // Patterns of lists whose names vary ("*-CHECKSUM"), after those.
    static QStringList patterns();
};
