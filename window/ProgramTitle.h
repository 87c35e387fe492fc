#pragma once

// The program's title comes from the name of its program file, as the window, the taskbar and
// every box show it.

#include <QString>

// Drops the folder (either slash), cuts at the first dot, and lower-cases every letter after
// the first: "C:\\Outils\\MORVANE.EXE" gives "Morvane". The first letter is upper-cased, since
// Linux programs are installed under lower-case names: "/usr/bin/morvane" gives "Morvane" too.
QString TitleFromProgramFile(const QString& path);
