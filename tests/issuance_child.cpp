// A second process for the journal's tests: it issues until a chosen card has been written and
// then stops dead (for kill -9), or it holds a journal open for issuing.
//   issuance_child hold JOURNAL
//   issuance_child crash JOURNAL CSV CARDS DIE_CARD CARD...
#include "issuance/issuance_engine.h"
#include "scripted_card_station.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace cardrw::issuance;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        Journal journal(argv[2], Journal::Access::Issue);
        if (mode == "hold") {
            std::puts("holding");
            std::fflush(stdout);
            pause();
            return 0;
        }
        if (mode != "crash" || argc < 6)
            return 2;
        const IssuanceFile file = LoadIssuanceFile(argv[3]);
        const std::string cardsPath = argv[4];
        const int dieCard = std::stoi(argv[5]);
        testing::ScriptedStation station;
        station.Load(cardsPath);
        for (int i = 6; i < argc; ++i)
            station.Present(std::stoi(argv[i]));
        station.afterWrite = [&] {
            station.Save(cardsPath); // the card keeps what was written, whatever happens to us
            if (station.cards[static_cast<size_t>(dieCard)].writes > 0) {
                std::puts("written");
                std::fflush(stdout);
                pause(); // waits here for SIGKILL: after the write, before its outcome is committed
            }
        };
        IssuanceEngine engine(journal, station, file,
                              {"crash-job", 1, KeyType::A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "/dev/test", false},
                              [](const CardReport&) {});
        engine.Run();
        station.Save(cardsPath);
    } catch (const JournalError& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
    return 0;
}
