// GoogleTest entry for tests that need Qt's event loop (serial port, timers, processes).
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#ifdef _WIN32
    // Exiting, Windows ends the other threads wherever they are (Qt's threads that wait on the
    // processes and sockets a test used) before the libraries detach; one ended inside the mingw
    // thread library leaves its lock taken, and libstdc++'s detach then waits on it for ever. The
    // results are printed by now: the program ends with them at once. (The windows' tests exit as
    // the programs do, so a hang at a window's exit still shows.)
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}
