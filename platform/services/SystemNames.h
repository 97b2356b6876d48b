#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How this operating system names files and hands the program its
// arguments: one file per system (SystemNamesPosix.cpp,
// SystemNamesWindows.cpp), chosen by the build. A native name is what the file reader opens: on Linux the
// exact bytes the system calls take (the locale's encoding as text); on
// Windows UTF-8, which the reader widens for the system's wide calls.
namespace SystemNames {

// The program's arguments, without the program itself, as native names.
// Linux: argv's bytes. Windows: the wide command line split by the rules
// every Windows program splits it by (argv there holds only the ANSI code
// page's approximation of a name outside it).
QList<QByteArray> arguments(int argc, const char* const* argv);

QByteArray encode(const QString& name);
// Bytes that are not valid in the encoding show as U+FFFD.
QString decode(const QByteArray& nativeName);

}  // namespace SystemNames
