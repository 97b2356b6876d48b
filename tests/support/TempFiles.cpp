#include "tests/support/TempFiles.h"

#include <QFile>

QString TempFiles::write(const QString& name, const QByteArray& bytes)
{
    const QString p = path(name);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(p));
    return p;
}

QString TempFiles::path(const QString& name) const { return dir_.filePath(name); }

QByteArray patternBytes(qsizetype n, unsigned seed)
{
    QByteArray out(n, Qt::Uninitialized);
    unsigned x = seed * 2654435761u + 12345u;
    for (qsizetype i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 16);
    }
    return out;
}

QString referenceCrcText(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return QStringLiteral("%1").arg(crc ^ 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper();
}
