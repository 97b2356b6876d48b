/*
 * Derives the program folder from Qt on each call, and keeps the argument text in one string that
 * both setters overwrite.
 */
#include "App.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_command;
}

namespace App {

QString Path()
{
    QString dir = QCoreApplication::applicationDirPath();
    // Stops at one character, so a root "/" survives.
    while (dir.size() > 1 && (dir.endsWith('/') || dir.endsWith('\\')))
        dir.chop(1);
    return QDir::toNativeSeparators(dir);
}

QString Command() { return g_command; }

void setArguments(const QStringList& argumentsWithoutProgram) { g_command = argumentsWithoutProgram.join(' '); }

void setCommand(const QString& command) { g_command = command; }

}  // namespace App
