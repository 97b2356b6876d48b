#include "app/ListBeside.h"

#include "common/FileInFolder.h"
#include "platform/services/SystemNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The list's text when it is a plain file of folder (a link only to one in
// the same folder) of at most kMostBytes; nothing otherwise.
std::optional<QByteArray> readList(const QDir& folder, const QString& name)
{
    const QFileInfo info(folder.filePath(name));
    // Not a plain file of the folder (a folder, a pipe that would block, a
    // device, a link elsewhere) or gone.
    if (!isFileInFolder(info.filesystemFilePath(), QFileInfo(folder.path()).filesystemAbsoluteFilePath()))
        return std::nullopt;
    if (info.size() > ListBeside::kMostBytes)
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size may have grown since it was asked.
    QByteArray text = file.read(ListBeside::kMostBytes + 1);
    if (text.size() > ListBeside::kMostBytes)
        return std::nullopt;
    return text;
}

}  // namespace

QStringList ListBeside::candidates(const QString& fileName)
{
    QStringList names;
    for (const char* suffix : {".sha256", ".sha256sum", ".sha512", ".sha512sum", ".sha1", ".sha1sum", ".md5", ".md5sum",
                               ".b2", ".DIGESTS", ".sfv", ".CHECKSUM"})
        names << fileName + QLatin1String(suffix);
    for (const char* list :
         {"SHA256SUMS", "SHA512SUMS", "SHA256SUMS.txt", "SHA512SUMS.txt", "sha256sum.txt", "sha256sums.txt",
          "sha512sum.txt", "SHA1SUMS", "MD5SUMS", "B2SUMS", "CHECKSUM", "CHECKSUMS", "checksums.txt"})
        names << QLatin1String(list);
    return names;
}

QStringList ListBeside::patterns()
{
    return {QStringLiteral("*-CHECKSUM"), QStringLiteral("*.DIGESTS"), QStringLiteral("*.sfv")};
}

std::optional<ListBeside::Found> ListBeside::find(const QString& filePath)
{
    const QFileInfo file(filePath);
    const QDir folder = file.absoluteDir();
    const QByteArray fileName = SystemNames::encode(file.fileName());
    QStringList names = candidates(file.fileName());
    QStringList matched = folder.entryList(patterns(), QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (matched.size() > kMostPatternMatches)
        matched.erase(matched.begin() + kMostPatternMatches, matched.end());
    for (const QString& name : matched)
        if (!names.contains(name))
            names << name;
    for (const QString& name : names) {
        if (name == file.fileName())
            continue;
        const std::optional<QByteArray> text = readList(folder, name);
        if (!text)
            continue;
        const PublishedReading reading =
            readListBeside(std::string_view(text->constData(), std::size_t(text->size())),
                           std::string_view(fileName.constData(), std::size_t(fileName.size())));
        if (reading.kind == PublishedReading::Kind::Found || reading.kind == PublishedReading::Kind::Contradictory)
            return Found{name, folder.filePath(name), *text, reading};
    }
    return std::nullopt;
}
