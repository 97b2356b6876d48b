#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TempPath;  // tests/support/TempFile.h

// A folder of small files that disappears with the test, with everything
// put into it.
class TempFiles {
public:
    TempFiles();
    ~TempFiles();
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // Writes bytes to name inside the folder and returns the full path.
    QString write(const QString& name, const QByteArray& bytes);
    // The full path of name inside the folder; the folder for an empty name.
    QString path(const QString& name) const;

private:
    std::unique_ptr<TempPath> dir_;
};

// Deterministic, non-repeating content of n bytes: patternBytes() of
// TempFile.h, one stream per seed.
QByteArray patternBytes(qsizetype n, unsigned seed = 1);

// CRC-32 computed bit by bit, independent of the program's engine, as the
// expected value for end-to-end checks; 8 upper-case hex digits.
QString referenceCrcText(const QByteArray& bytes);
