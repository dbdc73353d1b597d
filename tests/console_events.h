#pragma once

// Interrupting a program the test started, as the operator would: on POSIX a signal; on Windows
// Ctrl+C or Ctrl+Break, which a console sends to every process attached to it. The test then keeps
// a console of its own (not ctest's), lets the events pass it by, and starts the program on it.
// (No <windows.h> here: its macros would reach every source of a test built as one file.)

#include <QProcess>

// Makes the test's own console on Windows; false when none could be made. True elsewhere.
bool OwnConsole();
// Starts `process` on the test's console (QProcess gives it none where the console has no
// window, as Wine's has not). Nothing elsewhere.
void ShareConsole(QProcess& process);

// The operator's ways of interrupting a run on this system.
enum class Stop {
    CtrlC,     // SIGINT on POSIX
    CtrlBreak, // Windows only
    Sigterm,   // POSIX only
};
// Sends it to the program (on Windows to every program of the test's console); false when it was
// not sent.
bool SendInterrupt(QProcess& process, Stop stop);
