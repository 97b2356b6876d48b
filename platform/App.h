#pragma once

#include <QString>
#include <QStringList>

// The program's folder and its argument text, as the windows read them.
namespace App {
// The folder holding the program file, without a trailing separator.
QString Path();

// The argument text: the arguments joined by single spaces, unchanged.
QString Command();

// Taken once from main(); tests set it directly.
void setArguments(const QStringList& argumentsWithoutProgram);
void setCommand(const QString& command);
}  // namespace App
