#include "cli/interrupt.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace cardrw::cli {

namespace {
volatile std::sig_atomic_t caughtSignal = 0;

#ifdef _WIN32
// Ctrl+C and Ctrl+Break are taken as SIGINT; a console closed, a logoff or a shutdown as SIGTERM.
// For the last three Windows ends the process as soon as the handler returns, so the handler
// returns never: the run ends the card in hand and leaves main, which ends the process (Windows
// ends it itself after some seconds, as a kill would, the journal consistent all the same).
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        caughtSignal = SIGINT;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        caughtSignal = SIGTERM;
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}
#else
void OnInterrupt(int signal) {
    caughtSignal = signal;
}
#endif
} // namespace

bool Interrupted() {
    return caughtSignal != 0;
}

int InterruptExitStatus() {
    return 128 + caughtSignal;
}

void InstallInterruptHandler() {
#ifdef _WIN32
    // Once: each registration would be called again for the same event.
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    (void)installed;
#else
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#endif
}

} // namespace cardrw::cli
