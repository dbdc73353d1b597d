// Cost of one traffic-log line with 1,000 and with 100,000 lines already in the log. Each round is
// a read-serial click (frame built, sent, logged, selected, scrolled into view) and its reply taken
// and logged, so that the next click finds no request outstanding: two lines a round.
#include "bench_support.h"

#include "window/traffic_log.h"

namespace {
struct Cost {
    double handlerUs;   // the click's handler alone
    double repaintedUs; // with the event loop run after every line, so the log repaints
};

Cost MeasureAt(int existingLines, int appends) {
    OpenWindow window;
    for (int i = 0; i < existingLines; ++i)
        window.form.ListBox1->AddLine(QStringLiteral("串口发送数据：01 F0 F0 "));
    Settle([] { return false; }, 200);

    static const uint8_t kNoCard[] = {0x01, 0x08, 0x08};
    const auto round = [&] {
        window.form.BitBtn2Click();
        window.form.Comm1ReceiveData(&window.form.Comm1, kNoCard, sizeof kNoCard);
    };
    int64_t start = NowNs();
    for (int i = 0; i < appends; ++i)
        round();
    const double handlerUs = (NowNs() - start) / 1e3 / (2.0 * appends);

    start = NowNs();
    for (int i = 0; i < appends; ++i) {
        round();
        QCoreApplication::processEvents();
    }
    const double repaintedUs = (NowNs() - start) / 1e3 / (2.0 * appends);
    return {handlerUs, repaintedUs};
}
} // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessTold();
    QApplication app(argc, argv);
    const int appends = argc > 1 ? std::atoi(argv[1]) : 2000;
    for (int existing : {1000, 100000}) {
        const Cost cost = MeasureAt(existing, appends);
        std::printf("log append at %6d lines: %.1f us per line (handler), %.1f us with repaint\n", existing,
                    cost.handlerUs, cost.repaintedUs);
    }
    return 0;
}
