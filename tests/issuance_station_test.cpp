// Issuing through the reader layer, against a card in the same process: whichever reply is lost or
// comes late, a record the journal calls issued is on that card, and a record never lands on two.
#include "operations/issuance_engine.h"
#include "operations/issue_run.h"
#include "operations/reader_card_station.h"
#include "reader/failure.h"
#include "reader/scripted_line.h"
#include "scripted_card_station.h"
#include "sim/sim_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardrw;
using namespace cardrw::issuance;
using Fault = ScriptedLine::Fault;

namespace {
constexpr int kSector = 1;
const Uid kFirst{0x10, 0x00, 0x00, 0x01};
const Uid kSecond{0x10, 0x00, 0x00, 0x02};

bool Holds(const sim::VirtualCard& card, const SectorData& data) {
    for (size_t b = 0; b < 3; ++b) {
        const auto block = card.Block(kSector, b);
        if (!std::equal(block.begin(), block.end(), data.begin() + static_cast<long>(b * kBlockBytes)))
            return false;
    }
    return true;
}

// One record; the first card comes, is handled, and is swapped for a second one.
struct TwoCardRun {
    QTemporaryDir dir;
    sim::VirtualCard first{kFirst};
    sim::VirtualCard second{kSecond};
    sim::SimReader sim{first};
    ScriptedLine line{[this](std::span<const uint8_t> frame) { return sim.Answer(frame); }};
    Reader reader{line, 100};
    WorkObserver quiet;
    ReaderCardStation station{reader, 10, 50, quiet};
    IssuanceFile file = ParseIssuanceFile(issuance::testing::RowsCsv(1));
    size_t firstCardRequests = 0;

    std::vector<AttemptRow> Run(std::optional<std::pair<size_t, Fault>> fault) {
        if (fault)
            line.SetFault(fault->first, fault->second);
        Journal journal(dir.filePath("journal.sqlite").toStdString(), Journal::Access::Issue);
        IssuanceEngine engine(journal, station, file,
                              {"job", kSector, KeyType::A, Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "scripted", false},
                              [](const CardReport&) {});
        line.CancelAfter(400); // a run that never ends is a fault of its own
        engine.IssueNextCard();
        firstCardRequests = line.Sent().size();
        sim.SetCard(second);
        if (engine.RowsLeft() > 0)
            engine.IssueNextCard();
        return journal.Attempts("job");
    }
};
} // namespace

TEST(IssuanceThroughTheReader, ARecordNeverLandsOnTwoCardsWhicheverReplyGoesWrong) {
    TwoCardRun clean;
    clean.Run(std::nullopt);
    const SectorData& record = clean.file.rows[0].data;
    ASSERT_TRUE(Holds(clean.first, record));
    ASSERT_FALSE(Holds(clean.second, record));
    const size_t requests = clean.firstCardRequests;

    for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled}) {
        for (size_t at = 0; at < requests; ++at) {
            SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault) << " at request " << at);
            TwoCardRun run;
            const std::vector<AttemptRow> attempts = run.Run(std::make_pair(at, fault));
            EXPECT_FALSE(Holds(run.first, record) && Holds(run.second, record)) << "the record is on both cards";
            for (const AttemptRow& a : attempts) {
                if (a.result != AttemptResult::Issued)
                    continue;
                const bool toFirst = a.Holder() == "10000001";
                EXPECT_TRUE(Holds(toFirst ? run.first : run.second, record))
                    << "issued to " << a.Holder().toStdString() << ", not on it";
            }
            EXPECT_LT(run.line.Sent().size(), 400u);
        }
    }
}

// Either run started from where its journal is: a journal that cannot be opened ends it before a
// word is said or a request goes out, as every journal failure does.
TEST(IssuanceThroughTheReader, AJournalThatCannotBeOpenedStopsEitherRunBeforeAnyRequest) {
    QTemporaryDir dir;
    const JournalPlace nowhere{dir.filePath("no such folder/journal.sqlite").toStdString()};
    const IssuanceFile file = ParseIssuanceFile(issuance::testing::RowsCsv(1));
    const card::CardImage image;
    IssuanceSettings records;
    records.job = "job";
    SameCardSettings sameImage;
    sameImage.job = "job";
    const std::vector<std::pair<const char*, std::function<void(Reader&, const IssueRunEvents&)>>> runs = {
        {"records",
         [&](Reader& reader, const IssueRunEvents& events) {
             WorkObserver quiet;
             RunIssue(nowhere, reader, quiet, {file, records}, events);
         }},
        {"image",
         [&](Reader& reader, const IssueRunEvents& events) {
             WorkObserver quiet;
             RunSameImage(nowhere, reader, quiet, image, sameImage, events);
         }},
    };
    for (const auto& [name, run] : runs) {
        SCOPED_TRACE(name);
        sim::VirtualCard card{kFirst};
        sim::SimReader sim{card};
        ScriptedLine line{[&](std::span<const uint8_t> frame) { return sim.Answer(frame); }};
        Reader reader{line, 100};
        bool told = false;
        const IssueRunEvents events{[&](size_t, const std::optional<QString>&) { told = true; },
                                    [&](const CardReport&, size_t, const std::optional<QString>&) { told = true; }};
        try {
            run(reader, events);
            ADD_FAILURE() << "the run went ahead";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, Outcome::JournalFailed);
            EXPECT_FALSE(failure.message.isEmpty());
        }
        EXPECT_FALSE(told);
        EXPECT_TRUE(line.Sent().empty());
    }
}
