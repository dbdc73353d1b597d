// CPU used over 10 s with the port open and nothing on the line.
#include "bench_support.h"

#include <sys/resource.h>

namespace {
double CpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF sums user and system time over all threads of the process, so work done outside
    // the event loop's thread counts too.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessTold();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    OpenWindow window;
    Settle([] { return false; }, 500); // let start-up settle

    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = CpuSeconds() - cpuBefore;
    // The share is taken over the measured time, as the timer may fire late: 0.05 s of CPU over 10
    // s prints 0.500%.
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf("idle with the port open: %.3f s CPU over %.1f s = %.3f%% of one core\n", cpu, elapsed,
                100.0 * cpu / elapsed);
    return 0;
}
