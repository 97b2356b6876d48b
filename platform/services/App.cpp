/*
 * Keeps the program's arguments as one space-joined byte string and decodes it only when text is
 * asked for. The bytes are empty until setArguments runs, and each call replaces the earlier ones.
 */
#include "platform/services/App.h"

#include "platform/services/SystemNames.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QByteArray g_commandBytes;
}

namespace App {

QString Path()
{
    QString dir = QCoreApplication::applicationDirPath();
    // The length check keeps a root folder "/" from becoming empty.
    while (dir.size() > 1 && (dir.endsWith('/') || dir.endsWith('\\')))
        dir.chop(1);
    return QDir::toNativeSeparators(dir);
}

QString Command()
{
    return SystemNames::decode(g_commandBytes);
}

QByteArray CommandBytes()
{
    return g_commandBytes;
}

void setArguments(const QList<QByteArray>& argumentsWithoutProgram)
{
    g_commandBytes = argumentsWithoutProgram.join(' ');
}

void setArguments(int argc, const char* const* argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        arguments << QByteArray(argv[i]);
    setArguments(arguments);
}

}  // namespace App
