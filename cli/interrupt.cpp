#include "cli/interrupt.h"

#include <csignal>

namespace cardrw::cli {

namespace {
volatile std::sig_atomic_t caughtSignal = 0;
void OnInterrupt(int signal) {
    caughtSignal = signal;
}
} // namespace

bool Interrupted() {
    return caughtSignal != 0;
}

int InterruptExitStatus() {
    return 128 + caughtSignal;
}

void InstallInterruptHandler() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

} // namespace cardrw::cli
