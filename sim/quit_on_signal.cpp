#include "sim/quit_on_signal.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace cardrw::sim {

#ifdef Q_OS_WIN
namespace {
// Runs on a thread of its own that the system starts: the event loop is told, nothing more.
BOOL WINAPI OnConsoleEvent(DWORD) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

void QuitOnInterrupt(QCoreApplication&) {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
#else
namespace {
// A signal handler may only write: the event loop reads the other end.
int signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = write(signalPipe[1], &c, 1);
}
} // namespace

void QuitOnInterrupt(QCoreApplication& app) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}
#endif

} // namespace cardrw::sim
