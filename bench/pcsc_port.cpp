// The system PC/SC port over a private pcscd and a vpcd card (tests/pcsc_stand.h,
// tests/vpcd_card.h): how long the stand takes to come up, how soon a card put in or taken out
// is seen (pcscd looks at vpcd's readers every 400 ms), and one APDU's round trip.
//     bench_pcsc_port [ROUNDS] [APDUS]
#include "bench_statistics.h"
#include "pcsc_stand.h"
#include "vpcd_card.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int apdus = argc > 2 ? std::atoi(argv[2]) : 200;
    if (const QString missing = PcscStandMissing(); !missing.isEmpty()) {
        std::printf("PC/SC port: skipped: %s\n", qPrintable(missing));
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    PcscStand stand("Bench Reader");
    if (!stand.Ready()) {
        std::printf("PROBLEM: %s\n", qPrintable(stand.Problem()));
        return 1;
    }
    std::printf("PC/SC stand up, its reader listed: %lld ms\n", static_cast<long long>(clock.elapsed()));
    VpcdCard card(stand.VpcdPort(0));
    const auto port = cardrw::OpenPcscPort(stand.ReaderName(0));
    const std::vector<uint8_t> getUid{0xFF, 0xCA, 0x00, 0x00, 0x00};
    std::vector<double> in, out, apdu;
    for (int round = 0; round < rounds; ++round) {
        clock.restart();
        card.Insert();
        while (!port->CardPresent(50)) {
        }
        in.push_back(static_cast<double>(clock.elapsed()));
        if (!port->Connect()) {
            std::printf("PROBLEM: no connection to the card\n");
            return 1;
        }
        for (int i = 0; i < apdus; ++i) {
            clock.restart();
            if (!port->Transmit(getUid)) {
                std::printf("PROBLEM: an APDU went unanswered\n");
                return 1;
            }
            apdu.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        clock.restart();
        card.Remove();
        while (port->CardPresent(50)) {
        }
        out.push_back(static_cast<double>(clock.elapsed()));
    }
    std::printf("card put in, seen: median %.0f ms, longest %.0f ms (%d rounds)\n", Median(in), Percentile(in, 1),
                rounds);
    std::printf("card taken out, seen: median %.0f ms, longest %.0f ms\n", Median(out), Percentile(out, 1));
    std::printf("Get UID APDU round trip: median %.3f ms, 99th percentile %.3f ms (%zu APDUs)\n", Median(apdu),
                Percentile(apdu, 0.99), apdu.size());
    return 0;
}
