/*
 * Keeps names as the system's own bytes and converts them with QFile's encoding.
 */
#include "platform/services/SystemNames.h"

#include <QFile>

namespace SystemNames {

QList<QByteArray> arguments(int argc, const char* const* argv)
{
    QList<QByteArray> list;
    // Index 0 is the program; a null entry ends the list early.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        list << QByteArray(argv[i]);
    return list;
}

QByteArray encode(const QString& name)
{
    return QFile::encodeName(name);
}

QString decode(const QByteArray& nativeName)
{
    return QFile::decodeName(nativeName);
}

}  // namespace SystemNames
