#include "console_events.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#ifdef _WIN32
namespace {
BOOL WINAPI LetConsoleEventsPass(DWORD) {
    return TRUE;
}
} // namespace

bool OwnConsole() {
    static const bool made = [] {
        FreeConsole();
        return AllocConsole() != 0 && SetConsoleCtrlHandler(LetConsoleEventsPass, TRUE) != 0;
    }();
    return made;
}

void ShareConsole(QProcess& process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags &= ~CREATE_NO_WINDOW; });
}

bool SendInterrupt(QProcess&, Stop stop) {
    if (stop == Stop::Sigterm)
        return false;
    return GenerateConsoleCtrlEvent(stop == Stop::CtrlC ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0) != 0;
}
#else
bool OwnConsole() {
    return true;
}

void ShareConsole(QProcess&) {}

bool SendInterrupt(QProcess& process, Stop stop) {
    if (stop == Stop::CtrlBreak)
        return false;
    return ::kill(static_cast<pid_t>(process.processId()), stop == Stop::CtrlC ? SIGINT : SIGTERM) == 0;
}
#endif
