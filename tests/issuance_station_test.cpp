// Issuing through the reader layer, against a card in the same process behind the serial line or a
// PC/SC reader: whichever reply is lost or comes late (whichever APDU's response is lost or refused,
// or sees the card leave), a record the journal calls issued is on that card, and a record never
// lands on two.
#include "operations/issuance_engine.h"
#include "operations/issue_run.h"
#include "operations/reader_card_station.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/scripted_line.h"
#include "scripted_card_station.h"
#include "sim/sim_reader.h"

#include "line_bench.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardrw;
using namespace cardrw::issuance;
using Fault = ScriptedLine::Fault;
using bench::LineKind;
using PcscFault = ScriptedPcscPort::FaultKind;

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
    explicit TwoCardRun(LineKind kind) : lines(kind, first) {}

    QTemporaryDir dir;
    sim::VirtualCard first{kFirst};
    sim::VirtualCard second{kSecond};
    bench::LineBench lines;
    WorkObserver quiet;
    ReaderCardStation station{lines.reader(), 10, 50, quiet};
    IssuanceFile file = ParseIssuanceFile(issuance::testing::RowsCsv(1));
    size_t firstCardRequests = 0;

    std::vector<AttemptRow> Run(const std::function<void(bench::LineBench&)>& arrange) {
        arrange(lines);
        Journal journal(dir.filePath("journal.sqlite").toStdString(), Journal::Access::Issue);
        IssuanceEngine engine(journal, station, file,
                              {"job", kSector, KeyType::A, Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "scripted", false},
                              [](const CardReport&) {});
        lines.CancelAfter(400); // a run that never ends is a fault of its own
        try {
            engine.IssueNextCard();
            firstCardRequests = lines.Sent().size();
            lines.Present(second);
            if (engine.RowsLeft() > 0)
                engine.IssueNextCard();
        } catch (const Failure& ended) {
            // A reader that refuses to hold the key ends the run, as it would end every card.
            EXPECT_EQ(ended.code, Outcome::ReaderFailure) << ended.message.toStdString();
        }
        return journal.Attempts("job");
    }
};

class IssuanceThroughTheReader : public ::testing::TestWithParam<LineKind> {};
} // namespace

INSTANTIATE_TEST_SUITE_P(Lines, IssuanceThroughTheReader, ::testing::Values(LineKind::Serial, LineKind::Pcsc),
                         bench::LineKindNamed());

TEST_P(IssuanceThroughTheReader, ARecordNeverLandsOnTwoCardsWhicheverReplyGoesWrong) {
    TwoCardRun clean(GetParam());
    clean.Run([](bench::LineBench&) {});
    const SectorData& record = clean.file.rows[0].data;
    ASSERT_TRUE(Holds(clean.first, record));
    ASSERT_FALSE(Holds(clean.second, record));
    const size_t requests = clean.firstCardRequests;

    const auto check = [&](const std::function<void(bench::LineBench&)>& arrange) {
        TwoCardRun run(GetParam());
        const std::vector<AttemptRow> attempts = run.Run(arrange);
        EXPECT_FALSE(Holds(run.first, record) && Holds(run.second, record)) << "the record is on both cards";
        for (const AttemptRow& a : attempts) {
            if (a.result != AttemptResult::Issued)
                continue;
            const bool toFirst = a.Holder() == "10000001";
            EXPECT_TRUE(Holds(toFirst ? run.first : run.second, record))
                << "issued to " << a.Holder().toStdString() << ", not on it";
        }
        EXPECT_LT(run.lines.Sent().size(), 400u);
    };
    if (GetParam() == LineKind::Serial) {
        for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled})
            for (size_t at = 0; at < requests; ++at) {
                SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault) << " at request " << at);
                check([&](bench::LineBench& lines) { lines.SetSerialFault(at, fault); });
            }
        return;
    }
    const std::pair<const char*, ScriptedPcscPort::Fault> faults[] = {
        {"response lost", {PcscFault::ResponseLost}},
        {"card leaves", {PcscFault::CardLeaves}},
        {"refused 69 82", {PcscFault::Refused, 0x6982}},
        {"status word 6F 00", {PcscFault::Refused, 0x6F00}},
    };
    for (const auto& [name, fault] : faults)
        bench::ForEachApdu(
            std::vector<size_t>(clean.lines.Apdus().begin(), clean.lines.Apdus().begin() + static_cast<long>(requests)),
            [&](size_t request, size_t apdu) {
                SCOPED_TRACE(::testing::Message() << name << " at APDU " << apdu << " of request " << request);
                check([&](bench::LineBench& lines) {
                    lines.SetPcscFault(request, apdu, fault);
                    // A card that left comes back at the next poll, as the first card stays in the
                    // field on the serial line whatever becomes of a reply.
                    lines.BeforeEachRequest([&lines](size_t, std::span<const uint8_t> frame) {
                        if (frame[1] == CmdReadSerial)
                            lines.Port().SetPresent(true);
                    });
                });
            });
}

// Either run started from where its journal is: a journal that cannot be opened ends it before a
// word is said or a request goes out, as every journal failure does.
TEST_P(IssuanceThroughTheReader, AJournalThatCannotBeOpenedStopsEitherRunBeforeAnyRequest) {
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
        bench::LineBench lines(GetParam(), card);
        bool told = false;
        const IssueRunEvents events{[&](size_t, const std::optional<QString>&) { told = true; },
                                    [&](const CardReport&, size_t, const std::optional<QString>&) { told = true; }};
        try {
            run(lines.reader(), events);
            ADD_FAILURE() << "the run went ahead";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, Outcome::JournalFailed);
            EXPECT_FALSE(failure.message.isEmpty());
        }
        EXPECT_FALSE(told);
        EXPECT_TRUE(lines.Sent().empty());
    }
}
