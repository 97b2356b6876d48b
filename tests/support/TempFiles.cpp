#include "tests/support/TempFiles.h"

#include "tests/support/TempFile.h"

#include <QFile>

#include <filesystem>
#include <system_error>

TempFiles::TempFiles() : dir_(std::make_unique<TempPath>(TempPath::Kind::Folder)) {}

TempFiles::~TempFiles()
{
    // The folder may hold more than write() put there (a test's own files).
    std::error_code ignored;
    std::filesystem::remove_all(dir_->path(), ignored);
}

QString TempFiles::write(const QString& name, const QByteArray& bytes)
{
    const QString p = path(name);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(p));
    return p;
}

// The folder itself for an empty name.
QString TempFiles::path(const QString& name) const
{
    const QString folder = QString::fromStdString(dir_->path());
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QByteArray patternBytes(qsizetype n, unsigned seed)
{
    // Small seeds spread over the generator's whole state, one stream each.
    const std::vector<std::uint8_t> bytes =
        patternBytes(static_cast<std::size_t>(n), 0x9E3779B97F4A7C15ull ^ (std::uint64_t{seed} << 1));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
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
