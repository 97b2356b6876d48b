#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class frmMain;

// Everything the windows need from the host before the first one loads:
// the version, the user controls they are built from, font substitutes and
// the engine's yield. Shared by main() and the tests.
void registerUserControls();
void setUpHost();

// What the window program's command line asks for. The whole argument text
// is one file path, unless the first argument is one of these options:
//   --help, --version       print to standard output; no window
//   --files FILE [SECOND]   each argument one path: FILE is checked as the
//                           start-up path; with SECOND the two go to Browse
//                           then Compare, as two files dropped on the window
//   --                      the arguments after it are the path, whatever
//                           they look like
// Any other first argument, "-style" or "--x" included, starts the path as
// before, so only a file named exactly like an option needs "./" or "--".
struct StartRequest {
    enum class Action { Window, Help, Version, UsageError };
    Action action = Action::Window;
    // Joined by single spaces, the path checked at start-up (the argument
    // text); empty for none.
    QList<QByteArray> pathArguments;
    // Two files to check as a drop of two files does, or none.
    QList<QByteArray> twoFiles;
    // What was wrong, for UsageError.
    QString error;
};

StartRequest decideStartRequest(const QList<QByteArray>& argumentsWithoutProgram);
// The program's arguments as native names (platform/services/SystemNames.h):
// on Windows from the wide command line, not from argv.
QList<QByteArray> argumentsWithoutProgram(int argc, const char* const* argv);

QByteArray helpText();
QByteArray versionText();

// Loads the window as start-up does, with the request's path as the
// argument text, and queues the second step of a two-file request, which
// then runs from the event loop as a drop would.
void loadMainWindow(frmMain& form, const StartRequest& request);
