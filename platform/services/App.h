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
// text (bytes that are not valid in the locale's encoding show as U+FFFD).
QString Command();

// The same arguments as the exact bytes the program was given, joined by
// single spaces: the name to open when Command is a file path, since the
// text form cannot always be turned back into those bytes.
QByteArray CommandBytes();

// Keeps the program's arguments (without the program itself) as given.
// main() passes a copy taken before the toolkit sees argv.
void setArguments(const QList<QByteArray>& argumentsWithoutProgram);
void setArguments(int argc, const char* const* argv);  // argv[0] is the program

// Tests set the text directly; its bytes are its file-name encoding.
void setCommand(const QString& command);
}  // namespace App
