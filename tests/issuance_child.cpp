// A second process for the journal's tests: it issues until a chosen card has been written and
// then stops dead (for kill -9), or it holds a journal open for issuing.
//   issuance_child hold JOURNAL
//   issuance_child crash JOURNAL CSV CARDS DIE_CARD CARD...
//   issuance_child race JOURNAL CSV CARDS FIRST COUNT
//   issuance_child release JOURNAL JOB COUNT
// "race" issues to COUNT cards of its own (UIDs 10 FIRST 00 00, 10 FIRST 00 01, ...) as fast as it
// can, beside another process on the same journal, and saves them to CARDS. It removes its lock
// file, so that a second process gets past the lock too, says "ready" and starts on a line read
// from its standard input.
// "release" frees the records D001 to D<COUNT> of JOB one by one, each as `cardrw-cli journal
// release` does it: the journal opened to amend it, one release, closed; beside a running issue.
#include "operations/issuance_engine.h"
#include "scripted_card_station.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
// Stops dead until the test kills this process (SIGKILL; TerminateProcess on Windows).
[[noreturn]] void WaitToBeKilled() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Each release in a journal of its own opening; exits 1 with the journal's message on a failure.
int ReleaseOneByOne(const std::string& path, const QString& job, int count) {
    for (int i = 1; i <= count; ++i) {
        Journal journal(path, Journal::Access::Amend);
        const QString record = QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!journal.Release(job, record, QStringLiteral("the card was found and read back"))) {
            std::printf("record %s was not in doubt\n", qPrintable(record));
            return 1;
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "release" && argc == 5)
            return ReleaseOneByOne(argv[2], QString::fromLocal8Bit(argv[3]), std::stoi(argv[4]));
        Journal journal(argv[2], Journal::Access::Issue);
        if (mode == "hold") {
            std::puts("holding");
            std::fflush(stdout);
            WaitToBeKilled();
        }
        if (mode == "race" && argc == 7) {
            std::remove((std::string(argv[2]) + ".lock").c_str());
            std::puts("ready");
            std::fflush(stdout);
            char go[8];
            if (std::fgets(go, sizeof go, stdin) == nullptr)
                return 2;
            const IssuanceFile file = LoadIssuanceFile(argv[3]);
            testing::ScriptedStation station;
            station.cards = testing::FreshCards(std::stoi(argv[6]));
            for (size_t i = 0; i < station.cards.size(); ++i) {
                station.cards[i].uid[1] = static_cast<uint8_t>(std::stoi(argv[5]));
                station.script.push_back(static_cast<int>(i));
            }
            const IssuanceSettings settings{"race-job",  1,    KeyType::A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                            "/dev/test", false};
            // Every card is handled once; none waits for the one before to leave.
            while (!station.script.empty()) {
                IssuanceEngine engine(journal, station, file, settings, [](const CardReport&) {});
                if (engine.IssueNextCard() != IssuanceEngine::Step::CardDone)
                    break;
            }
            station.Save(argv[4]);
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
                WaitToBeKilled(); // after the write, before its outcome is committed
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
