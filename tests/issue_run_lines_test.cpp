// Records issued card by card through the reader layer, over the scripted serial line and over a
// scripted PC/SC reader, with the cards' read-backs and doubts: a record's data is never on two
// cards and every card that may hold it is named in the journal, a write whose reply is lost is in
// doubt and never issued, a card swapped is told by its UID, and a reader unplugged ends the run as
// a lost port.
#include "issuance/issuance_file.h"
#include "issuance/journal.h"
#include "operations/card_report_text.h"
#include "operations/issue_run.h"
#include "protocol/hex_digits.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"

#include "line_bench.h"
#include "scripted_card_station.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace cardrw;
using bench::LineKind;
using issuance::AttemptResult;
using Fault = ScriptedLine::Fault;
using PcscFault = ScriptedPcscPort::FaultKind;

namespace {
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kRunaway = 3000; // requests: far more than any test's cards need

bool IsCardWork(uint8_t command) {
    return command != CmdReadSerial && command != CmdBeep;
}

// Cards presented to the run in turn: each comes once the field was seen empty twice, and leaves
// once the run reported it. The run is cancelled when no card is left.
class TurnDesk {
    sim::VirtualCard none_{Uid{0xEE, 0xEE, 0xEE, 0x00}}; // the bench's card before the first turn

public:
    TurnDesk(LineKind kind, size_t cards, std::vector<size_t> order)
        : lines(kind, none_), order_(order.begin(), order.end()) {
        for (size_t i = 0; i < cards; ++i)
            cards_.emplace_back(Uid{0x10, 0x00, 0x00, static_cast<uint8_t>(i)});
        lines.CancelWhen([this] { return finished_; });
        lines.BeforeEachRequest([this](size_t, std::span<const uint8_t> frame) { BeforeRequest(frame); });
    }

    sim::VirtualCard& Card(size_t i) { return cards_[i]; }
    const std::deque<sim::VirtualCard>& Cards() const { return cards_; }
    // Another card takes the place of the one in the field, for the rest of its turn.
    void SwapIn(size_t card) { field_ = &cards_[card]; }

    IssuanceEngine::Step Run(issuance::Journal& journal, const issuance::IssuanceFile& file, const QString& job) {
        WorkObserver quiet;
        const IssueRun run{file, {job, 1, KeyType::A, kFactory, "scripted", false}, 1, 1, 0};
        const IssueRunEvents events{{}, [this](const CardReport& report, size_t, const std::optional<QString>&) {
                                        reports.push_back(report);
                                        reported_ = true;
                                    }};
        return RunIssue(journal, lines.reader(), quiet, run, events);
    }

    // The report of the card a request was sent to, by the request's index.
    size_t ReportOfRequest(size_t request) const { return reportOfRequest_.at(request); }

    bench::LineBench lines;
    std::vector<CardReport> reports;
    // Runs before each request of a card's turn, until the card is reported.
    std::function<void(uint8_t command)> beforeRequest;

private:
    void BeforeRequest(std::span<const uint8_t> frame) {
        if (lines.Sent().size() > kRunaway)
            throw Failure{Outcome::PortFailed, "the run went on after its last card"};
        const uint8_t command = frame[1];
        if (command == CmdReadSerial && (field_ == nullptr || reported_))
            MoveOn();
        reportOfRequest_.push_back(reports.size());
        if (field_ && !reported_ && beforeRequest)
            beforeRequest(command);
        if (shown_ == field_) // over PC/SC a card put in the field is connected anew
            return;
        shown_ = field_;
        if (field_)
            lines.Present(*field_);
        else
            lines.TakeAway();
    }

    void MoveOn() {
        if (field_ && reported_)
            field_ = nullptr;
        if (field_)
            return;
        if (emptyPolls_ < 2) {
            ++emptyPolls_;
            return;
        }
        if (order_.empty()) {
            finished_ = true;
            return;
        }
        field_ = &cards_[order_.front()];
        order_.pop_front();
        reported_ = false;
        emptyPolls_ = 0;
    }

    std::deque<sim::VirtualCard> cards_;
    std::deque<size_t> order_;
    std::vector<size_t> reportOfRequest_;
    sim::VirtualCard* field_ = nullptr;
    std::optional<sim::VirtualCard*> shown_;
    bool reported_ = false;
    int emptyPolls_ = 0;
    bool finished_ = false;
};

class IssueRunOverLines : public ::testing::TestWithParam<LineKind> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    struct Run {
        std::unique_ptr<TurnDesk> desk;
        IssuanceEngine::Step step = IssuanceEngine::Step::Stopped;
        std::optional<Failure> failed;
    };

    // Issues three records to the cards presented in `order` under a job of its own.
    Run Issue(size_t cards, const std::vector<size_t>& order, const std::function<void(TurnDesk&)>& arrange) {
        ++runs_;
        journal_.reset();
        journal_ = std::make_unique<issuance::Journal>(
            dir_.filePath(QStringLiteral("journal-%1.sqlite").arg(runs_)).toStdString(),
            issuance::Journal::Access::Issue);
        Run run{std::make_unique<TurnDesk>(GetParam(), cards, order), IssuanceEngine::Step::Stopped, std::nullopt};
        arrange(*run.desk);
        try {
            run.step = run.desk->Run(*journal_, file_, Job());
        } catch (const Failure& failure) {
            run.failed = failure;
        }
        return run;
    }

    QString Job() const { return QStringLiteral("job %1").arg(runs_); }

    // Every card holding a record's data is the one card the journal names for it: issued to that
    // card, or in doubt on it. Returns what is wrong, or "".
    std::string Violations(const TurnDesk& desk) {
        QString wrong;
        std::map<QString, QString> issuedTo;
        for (const issuance::AttemptRow& a : journal_->Attempts(Job()))
            if (a.result == AttemptResult::Issued)
                issuedTo[a.record] = a.uid;
        std::map<QString, std::vector<Uid>> inDoubtOn;
        for (const issuance::AttemptRow& a : journal_->UnknownRows(Job()))
            for (const Uid& holder : a.Holders())
                inDoubtOn[a.record].push_back(holder);
        for (const issuance::IssuanceRow& row : file_.rows) {
            std::vector<QString> holders;
            for (const sim::VirtualCard& card : desk.Cards()) {
                SectorData held{};
                for (size_t b = 0; b < 3; ++b)
                    std::copy_n(card.Block(1, b).begin(), 16, held.begin() + static_cast<long>(b * 16));
                if (held == row.data)
                    holders.push_back(QString::fromStdString(UidText(card.GetUid())));
            }
            if (holders.size() > 1)
                wrong += row.record + " is on " + QString::number(holders.size()) + " cards; ";
            for (const QString& card : holders) {
                const auto& doubts = inDoubtOn[row.record];
                const bool inDoubt = std::ranges::any_of(
                    doubts, [&](const Uid& uid) { return QString::fromStdString(UidText(uid)) == card; });
                if (issuedTo[row.record] != card && !inDoubt)
                    wrong += row.record + " is on card " + card + ", which the journal does not name for it; ";
            }
            if (issuedTo.contains(row.record) && holders != std::vector<QString>{issuedTo[row.record]})
                wrong += row.record + " is issued to " + issuedTo[row.record] + " but not (only) on it; ";
        }
        return wrong.toStdString();
    }

    QTemporaryDir dir_;
    std::unique_ptr<issuance::Journal> journal_;
    issuance::IssuanceFile file_ = issuance::ParseIssuanceFile(issuance::testing::RowsCsv(3));
    int runs_ = 0;
};

// Cards 0 to 2 presented twice, then card 3: whatever goes wrong once, every record ends issued.
const std::vector<size_t> kOrder{0, 1, 2, 0, 1, 2, 3};
} // namespace

INSTANTIATE_TEST_SUITE_P(Lines, IssueRunOverLines, ::testing::Values(LineKind::Serial, LineKind::Pcsc),
                         bench::LineKindNamed());

TEST_P(IssueRunOverLines, IssuesEachRecordToOneCardReadBack) {
    const Run run = Issue(3, {0, 1, 2}, [](TurnDesk&) {});
    ASSERT_FALSE(run.failed) << run.failed->message.toStdString();
    EXPECT_EQ(run.step, IssuanceEngine::Step::AllIssued);
    ASSERT_EQ(run.desk->reports.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.desk->reports[i].result, AttemptResult::Issued) << run.desk->reports[i].detail.toStdString();
        EXPECT_EQ(run.desk->reports[i].uid, run.desk->Card(i).GetUid());
    }
    EXPECT_EQ(Violations(*run.desk), "");
    EXPECT_EQ(journal_->IssuedRecords(Job()).size(), 3u);
}

// Whatever card request of the run goes wrong (serial: its reply lost, late or garbled; PC/SC: any
// of its APDUs loses its response, sees the card leave, or is answered with a status word no reader
// gives), no record is on two cards, every card holding one is named, a write gone wrong leaves its
// card in doubt, never issued, and every record ends issued.
TEST_P(IssueRunOverLines, ARecordIsNeverOnTwoCardsWhateverRequestGoesWrong) {
    const Run clean = Issue(4, kOrder, [](TurnDesk&) {});
    ASSERT_EQ(clean.step, IssuanceEngine::Step::AllIssued);
    const auto& sent = clean.desk->lines.Sent();
    // `uidAsked`: the fault hit the UID asked before the request, which the card did nothing for.
    const auto check = [&](size_t request, bool uidAsked, const std::function<void(bench::LineBench&)>& arrange) {
        const Run run = Issue(4, kOrder, [&](TurnDesk& desk) { arrange(desk.lines); });
        ASSERT_FALSE(run.failed) << run.failed->message.toStdString();
        EXPECT_EQ(Violations(*run.desk), "");
        EXPECT_EQ(run.step, IssuanceEngine::Step::AllIssued);
        EXPECT_EQ(journal_->IssuedRecords(Job()).size(), 3u);
        if (sent[request][1] == CmdWriteSector && !uidAsked) {
            const size_t report = run.desk->ReportOfRequest(request);
            ASSERT_LT(report, run.desk->reports.size());
            EXPECT_EQ(run.desk->reports[report].result, AttemptResult::Unknown)
                << CardReportLine(run.desk->reports[report]).toStdString();
        }
    };
    size_t writes = 0;
    for (size_t request = 0; request < sent.size(); ++request) {
        if (!IsCardWork(sent[request][1]))
            continue;
        writes += sent[request][1] == CmdWriteSector;
        if (GetParam() == LineKind::Serial) {
            for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled}) {
                SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault) << " at request " << request);
                check(request, false, [&](bench::LineBench& lines) { lines.SetSerialFault(request, fault); });
            }
            continue;
        }
        const std::pair<const char*, ScriptedPcscPort::Fault> faults[] = {
            {"response lost", {PcscFault::ResponseLost}},
            {"card leaves", {PcscFault::CardLeaves}},
            {"status word 6F 00", {PcscFault::Refused, 0x6F00}},
        };
        for (const auto& [name, fault] : faults)
            for (size_t apdu = 0; apdu < clean.desk->lines.Apdus()[request]; ++apdu) {
                SCOPED_TRACE(::testing::Message() << name << " at APDU " << apdu << " of request " << request);
                check(request, clean.desk->lines.AsksUid(request, apdu),
                      [&](bench::LineBench& lines) { lines.SetPcscFault(request, apdu, fault); });
            }
    }
    EXPECT_EQ(writes, 3u);
}

// Another card takes the polled card's place before its write, or before its read-back: the
// polled card is never called issued, the card that took the write is named (over PC/SC none takes
// it: the UID asked before it tells the other card, and the write is refused as a swap), and the
// record is on one card at most.
TEST_P(IssueRunOverLines, ACardSwappedIsToldByItsUid) {
    for (const uint8_t before : {uint8_t{CmdWriteSector}, uint8_t{CmdReadSector}}) {
        SCOPED_TRACE(before == CmdWriteSector ? "before the write" : "before the read-back");
        bool written = false;
        bool swapped = false;
        const Run run = Issue(4, {0, 0, 1, 2, 3}, [&](TurnDesk& desk) {
            desk.beforeRequest = [&](uint8_t command) {
                const bool now =
                    before == CmdWriteSector ? command == CmdWriteSector : command == CmdReadSector && written;
                written = written || command == CmdWriteSector;
                if (!swapped && now)
                    swapped = true, desk.SwapIn(3);
            };
        });
        ASSERT_TRUE(swapped);
        EXPECT_EQ(Violations(*run.desk), "");
        EXPECT_FALSE(journal_->IssuedRecords(Job()).contains("R001") &&
                     journal_->Attempts(Job()).front().result == AttemptResult::Issued)
            << "the polled card called issued";
        if (GetParam() == LineKind::Pcsc && before == CmdWriteSector)
            // The UID asked before the write tells the card slid in, and nothing is written to it.
            EXPECT_EQ(run.desk->Card(3).GetMemory(), sim::VirtualCard(run.desk->Card(3).GetUid()).GetMemory());
        ASSERT_FALSE(run.failed) << run.failed->message.toStdString();
        ASSERT_FALSE(run.desk->reports.empty());
        const CardReport& first = run.desk->reports.front();
        EXPECT_EQ(first.uid, run.desk->Card(0).GetUid());
        EXPECT_NE(first.result, AttemptResult::Issued) << CardReportLine(first).toStdString();
        EXPECT_EQ(Violations(*run.desk), "");
        const issuance::AttemptRow attempt = journal_->Attempts(Job()).front();
        EXPECT_EQ(attempt.replyUid, "10000003");
        if (GetParam() == LineKind::Pcsc && before == CmdWriteSector)
            EXPECT_EQ(attempt.result, AttemptResult::Swapped) << "nothing written, the other card named";
    }
}

// The reader goes as a request is sent: the run ends with the port's failure, and the card in hand
// is journalled in doubt, never issued (its attempt is begun before the card is first read).
TEST_P(IssueRunOverLines, AReaderUnpluggedEndsTheRunOnceTheCardInHandIsJournalled) {
    const Run clean = Issue(1, {0}, [](TurnDesk&) {});
    const auto& sent = clean.desk->lines.Sent();
    for (const uint8_t at : {uint8_t{CmdReadSector}, uint8_t{CmdWriteSector}}) {
        SCOPED_TRACE(at == CmdWriteSector ? "at the write" : "at the first read");
        const size_t request =
            static_cast<size_t>(std::ranges::find_if(sent, [&](const auto& f) { return f[1] == at; }) - sent.begin());
        ASSERT_LT(request, sent.size());
        const Run run = Issue(1, {0}, [&](TurnDesk& desk) { desk.lines.LosePort(request); });
        ASSERT_TRUE(run.failed);
        EXPECT_EQ(run.failed->code, Outcome::PortFailed);
        const auto attempts = journal_->Attempts(Job());
        ASSERT_EQ(attempts.size(), 1u);
        EXPECT_EQ(attempts[0].result, AttemptResult::Unknown);
        EXPECT_TRUE(journal_->IssuedRecords(Job()).empty());
    }
}
