#pragma once

#include "platform/services/Shell.h"

class QWidget;

// How the system's own opener is reached: one file per operating system
// (ShellOpenPosix.cpp, ShellOpenWindows.cpp), chosen by the build. The address is
// never empty here.
void openWithSystem(QWidget* owner, const QString& verb, const QString& address, const SystemShell::Launcher& launcher);
