// Time from exec to the first exposed window, for cardrw's window and for a bare Qt window built
// the same way; the median of N runs each, alternating.
#include "bench_statistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the program and returns ms from just before exec to the time it printed.
double RunOnce(const std::string& program, bool bare) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    const long long start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        if (bare)
            execl(program.c_str(), program.c_str(), "--bare", nullptr);
        else
            execl(program.c_str(), program.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    char buffer[64] = {};
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0)
        std::exit(1);
    return (std::atoll(buffer) - start) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    std::vector<double> window, bare;
    for (int i = 0; i < runs; ++i) {
        window.push_back(RunOnce(argv[1], false));
        bare.push_back(RunOnce(argv[1], true));
    }
    const double w = Median(window), b = Median(bare);
    std::printf("start-up to window shown (%s, median of %d): cardrw %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
                getenv("QT_QPA_PLATFORM"), runs, w, b, w / b);
    return 0;
}
