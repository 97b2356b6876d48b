#include "platform/services/App.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
QByteArray g_commandBytes;
}

namespace App {

QString Path()
{
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && (dir.endsWith('/') || dir.endsWith('\\')))
        dir.chop(1);
    return QDir::toNativeSeparators(dir);
}

QString Command()
{
    return QFile::decodeName(g_commandBytes);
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

void setCommand(const QString& command)
{
    g_commandBytes = QFile::encodeName(command);
}

}  // namespace App
