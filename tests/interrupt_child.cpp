// A stand-in for a run of cardrw-cli between two requests: it takes interruptions as cardrw-cli
// does (cli/interrupt.h), says "ready" once it does, and ends with the status a run ends with.
#include "cli/interrupt.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    cardrw::cli::InstallInterruptHandler();
    std::puts("ready");
    std::fflush(stdout);
    // A run looks at the flag between requests; so does this, for as long as a test may take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cardrw::cli::Interrupted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!cardrw::cli::Interrupted())
        return 1;
    std::puts("interrupted");
    return cardrw::cli::InterruptExitStatus();
}
