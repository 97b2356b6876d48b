#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The program's folder and its argument text, as the windows read them.
namespace App {
// The folder holding the program file, without a trailing separator.
QString Path();

// The argument text: the arguments joined by single spaces, unchanged, as
// text (bytes that are not valid in the system's encoding of names show as
// U+FFFD). On Windows the arguments are those the command line splits into
// (a path the shell quoted arrives without its quotes), as on Linux.
QString Command();

// The same arguments as native names (SystemNames.h), joined by single
// spaces: the name to open when Command is a file path, since the text form
// cannot always be turned back into those bytes.
QByteArray CommandBytes();

// Keeps the program's arguments (without the program itself) as given.
// main() passes a copy taken before the toolkit sees argv.
void setArguments(const QList<QByteArray>& argumentsWithoutProgram);
void setArguments(int argc, const char* const* argv);  // argv[0] is the program
}  // namespace App
