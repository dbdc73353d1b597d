// From the last byte of a reply written on the far end of the line to the result line showing
// its text, at the window's default time-out of 30 ms (the floor is the time-out itself).
#include "bench_support.h"
#include "protocol/frame.h"

#include <QLineEdit>

#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
    UseOffscreenUnlessTold();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    OpenWindow window(30);

    int64_t shownAt = 0;
    QObject::connect(window.form.Edit3, &QLineEdit::textChanged, [&] { shownAt = NowNs(); });

    std::vector<double> latenciesMs;
    for (int i = 0; i < runs; ++i) {
        window.form.BitBtn2Click();
        // Take the request off the line, as a reader would, before answering.
        uint8_t request[3];
        size_t got = 0;
        Settle([&] {
            pollfd p{window.pty.MasterFd(), POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                const ssize_t n = read(window.pty.MasterFd(), request + got, sizeof request - got);
                got += n > 0 ? static_cast<size_t>(n) : 0;
            }
            return got == sizeof request;
        });
        // Alternate the card so that every reply changes the text.
        uint8_t reply[] = {0x05, 0x00, 0x12, 0x34, 0x56, static_cast<uint8_t>(i & 1 ? 0x78 : 0x79), 0x00};
        reply[6] = cardrw::FrameCheckByte(reply);
        shownAt = 0;
        if (write(window.pty.MasterFd(), reply, sizeof reply) != sizeof reply)
            return 1;
        const int64_t writtenAt = NowNs();
        if (!Settle([&] { return shownAt != 0; }))
            return 1;
        latenciesMs.push_back((shownAt - writtenAt) / 1e6);
    }
    std::printf("reply latency at time-out 30 ms over %d replies: median %.2f ms, p10 %.2f, p90 %.2f, max %.2f\n", runs,
                Percentile(latenciesMs, 0.5), Percentile(latenciesMs, 0.1), Percentile(latenciesMs, 0.9),
                Percentile(latenciesMs, 1.0));
    return 0;
}
