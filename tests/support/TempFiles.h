#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of small files that disappears with the test.
class TempFiles {
public:
    // Writes bytes to name inside the folder and returns the full path.
    QString write(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Deterministic, non-repeating content of n bytes.
QByteArray patternBytes(qsizetype n, unsigned seed = 1);

// CRC-32 computed bit by bit, independent of the program's engine, as the
// expected value for end-to-end checks; 8 upper-case hex digits.
QString referenceCrcText(const QByteArray& bytes);
