/*
 * Takes the arguments from the process's wide command line, ignoring argc and argv, and carries
 * names as UTF-8.
 */
#include "platform/services/SystemNames.h"

#include <qt_windows.h>
#include <shellapi.h>

namespace SystemNames {

QList<QByteArray> arguments(int, const char* const*)
{
    QList<QByteArray> list;
    int count = 0;
    // Pointers and strings share one block, so a single LocalFree releases them after copying.
    // Null means failure and gives an empty list.
    wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!split)
        return list;
    // The first is the program.
    for (int i = 1; i < count; ++i)
        list << QString::fromWCharArray(split[i]).toUtf8();
    ::LocalFree(split);
    return list;
}

QByteArray encode(const QString& name)
{
    return name.toUtf8();
}

QString decode(const QByteArray& nativeName)
{
    return QString::fromUtf8(nativeName);
}

}  // namespace SystemNames
