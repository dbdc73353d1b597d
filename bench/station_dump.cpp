// cardrw-station reading a whole card against cardrw-sim at wire speed: the dump's time against the
// wire floor (every byte at 19200 baud, 10 bit times a byte, plus the simulator's 12 ms a sector
// read), and the longest stall of the window's event loop meanwhile.
//   bench_station_dump SIM_PATH [RUNS]
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/station_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kBaud = 19200;
constexpr int kSectorReadMs = 12;

// Every sector's trailer holds key A FFFFFFFFFFFF, 7F078869 (key B not readable, so it is a key)
// and key B FFFFFFFFFFFF: both keys open with the first key tried.
QByteArray CardFile() {
    QByteArray text;
    for (int s = 0; s < 16; ++s) {
        text += "+Sector: " + QByteArray::number(s) + "\n";
        text += s == 0 ? "12345678080804006263646566676869\n" : "00000000000000000000000000000000\n";
        text += "00000000000000000000000000000000\n00000000000000000000000000000000\n";
        text += "FFFFFFFFFFFF7F078869FFFFFFFFFFFF\n";
    }
    return text;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    QFile card(dir.filePath(QStringLiteral("card.mct")));
    if (!card.open(QIODevice::WriteOnly) || card.write(CardFile()) < 0)
        return 1;
    card.close();
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]),
              {QStringLiteral("--pace"), QString::number(kBaud), QStringLiteral("--card"), card.fileName()});
    if (!sim.waitForReadyRead(30000))
        return 1;
    const QString device = QString::fromUtf8(sim.readLine()).trimmed();

    cardrw::station::StationWindow window;
    window.SetProfiles(cardrw::station::KeyProfiles(dir.filePath(QStringLiteral("profiles"))));
    window.show();
    window.Bar().SetPort(device);
    QSignalSpy opened(&window.Session(), &cardrw::station::ReaderSession::opened);
    window.OpenPort();
    if (!opened.wait(30000))
        return 1;

    // The event loop's pulse: a timer every 2 ms; a stall is a gap between two of its ticks.
    QElapsedTimer pulse;
    qint64 last = 0;
    qint64 longest = 0;
    bool watching = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = pulse.nsecsElapsed();
        if (watching)
            longest = std::max(longest, now - last);
        last = now;
    });
    pulse.start();
    ticker.start(2);

    double total = 0;
    for (int i = 0; i < runs; ++i) {
        QSignalSpy ended(&window, &cardrw::station::StationWindow::workEnded);
        QElapsedTimer clock;
        clock.start();
        last = pulse.nsecsElapsed();
        watching = true;
        window.ReadCard();
        if (!QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000))
            return 1;
        watching = false;
        total += clock.nsecsElapsed() / 1e6;
        if (!window.Status().contains(QStringLiteral("16 of 16")))
            std::fprintf(stderr, "read not whole: %s\n", qPrintable(window.Status()));
    }
    const auto& counts = window.LastReadCounts();
    const double floor = (counts.bytesSent + counts.bytesReceived) * 10.0 * 1000 / kBaud +
                         static_cast<double>(counts.requests) * kSectorReadMs;
    const double mean = total / runs;
    std::printf("station dump, 16 sectors, %d runs: mean %.1f ms; floor %.1f ms (%zu requests, %zu bytes sent, %zu "
                "received); ratio %.3f\n",
                runs, mean, floor, counts.requests, counts.bytesSent, counts.bytesReceived, mean / floor);
    std::printf("longest stall of the event loop during the dumps: %.1f ms (a 2 ms timer's longest gap)\n",
                longest / 1e6);
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
