// Same-card mode through the reader layer, against simulated cards behind a scripted serial line and
// behind a scripted PC/SC reader: one image goes to every card presented, and the journal calls a
// card issued only when it holds the image. Cards come and go as the run reports them and polls the
// field, never by a clock.
#include "issuance/journal.h"
#include "operations/card_report_text.h"
#include "operations/issue_run.h"
#include "operations/same_card_image.h"
#include "operations/same_card_run.h"
#include "protocol/apdu.h"
#include "protocol/frame.h"
#include "protocol/reader_status.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/scripted_line.h"
#include "sim/sim_reader.h"

#include "line_bench.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace cardrw;
using issuance::AttemptResult;
using Fault = ScriptedLine::Fault;
using bench::LineKind;
using PcscFault = ScriptedPcscPort::FaultKind;

namespace {
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kImageKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kImageKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const Key kStrangerKey{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr size_t kImageSectors = 4;
// A fresh card takes sector 0's trailer (its blocks 1-2 already hold the image's zeros), then the
// data and the trailer of sectors 1-3.
constexpr int kWritesPerCard = 1 + 3 * 2;
constexpr size_t kRunaway = 2000; // requests: far more than any test's cards need

bool IsWrite(uint8_t command) {
    return command == CmdWriteSector || command == CmdChangeKeysAndAccess;
}

// The visitor card every card gets: sectors 0-3, data of its own in each but sector 0 (whose block
// 0 is another card's), the image's keys and the transport access bytes in every trailer.
card::CardImage VisitorImage(uint8_t seed = 0x40) {
    card::RawImage raw{};
    const uint8_t blockZero[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0x22, 0x08, 0x04, 0x00};
    std::copy(std::begin(blockZero), std::end(blockZero), raw.begin());
    for (size_t s = 0; s < card::kSectors; ++s) {
        for (size_t b = 0; s > 0 && b < 3; ++b)
            for (size_t i = 0; i < card::kBlockSize; ++i)
                raw[(s * 4 + b) * card::kBlockSize + i] = static_cast<uint8_t>(seed + s * 16 + b * 4 + i);
        const size_t trailer = card::TrailerBlock(s) * card::kBlockSize;
        std::copy(kImageKeyA.begin(), kImageKeyA.end(), raw.begin() + static_cast<long>(trailer));
        const uint8_t access[4] = {0xFF, 0x07, 0x80, 0x69};
        std::copy(std::begin(access), std::end(access), raw.begin() + static_cast<long>(trailer + 6));
        std::copy(kImageKeyB.begin(), kImageKeyB.end(), raw.begin() + static_cast<long>(trailer + 10));
    }
    card::CardImage image = card::CardImage::FromRaw(raw);
    for (size_t s = kImageSectors; s < card::kSectors; ++s)
        image.MarkNotRead(s);
    return image;
}

// Whether the card holds everything the image gives it: sector 0 but its block 0, every other
// sector whole.
bool HoldsImage(const sim::VirtualCard& card, const card::CardImage& image) {
    for (size_t s = 0; s < kImageSectors; ++s)
        for (size_t b = s == 0 ? 1 : 0; b < 4; ++b) {
            const auto want = image.KnownBlock(s * 4 + b);
            const auto have = card.Block(s, b);
            if (!want || !std::equal(have.begin(), have.end(), want->begin()))
                return false;
        }
    return true;
}

void SetKeys(sim::VirtualCard& card, size_t sector, const Key& a, const Key& b) {
    auto trailer = card.Block(sector, 3);
    std::copy(a.begin(), a.end(), trailer.begin());
    std::copy(b.begin(), b.end(), trailer.begin() + 10);
}

// A card's turn at the reader: it comes once the field has been seen empty twice, is worked on,
// and leaves when the run reports it, or after `staysFor` more polls.
struct Turn {
    size_t card;
    int staysFor = 0;
};

// What went over the line during one turn.
struct TurnLog {
    Uid uid{};
    std::vector<uint8_t> commands = {}; // every request's command byte, in order
    int writes = 0;                     // write requests a card in the field answered
    int beeps = 0;
    std::optional<SameCardReport> report = {};
    sim::VirtualCard::Memory heldAtReport = {}; // what the turn's card held when it was reported
};

// The desk: simulated cards presented in turn to the run, behind a scripted serial line or a
// scripted PC/SC reader.
class Desk {
public:
    sim::VirtualCard stranger{Uid{0xCA, 0xFE, 0x00, 0x01}};

    Desk(LineKind kind, size_t cards) : lines(kind, stranger) {
        for (size_t i = 0; i < cards; ++i)
            cards_.emplace_back(Uid{0xA0, 0x00, 0x00, static_cast<uint8_t>(i + 1)});
        lines.CancelWhen([this] { return finished_ || cancel; });
        lines.BeforeEachRequest([this](size_t, std::span<const uint8_t> frame) { BeforeRequest(frame); });
        lines.AlterReply([this](std::vector<uint8_t>& reply, std::span<const uint8_t> frame) {
            if (alterReply && working_)
                alterReply(reply, frame[1], log_.back());
        });
        lines.AlterResponse([this](std::vector<uint8_t>& response, std::span<const uint8_t> apdu) {
            if (alterResponse && working_)
                alterResponse(response, apdu, command_, log_.back());
        });
    }

    sim::VirtualCard& Card(size_t i) { return cards_[i]; }
    void Present(Turn turn) { turns_.push_back(turn); }
    // The card in the field gives way to another one at once, for the rest of its turn.
    void SwapIn() { field_ = &stranger; }

    SameCardOutcome Run(issuance::Journal& journal, const card::CardImage& image, SameCardSettings settings) {
        settings.pollMs = 1;
        WorkObserver quiet;
        return RunSameCard(lines.reader(), journal, image, settings, quiet,
                           [this](const SameCardReport& report) { Reported(report); });
    }

    // The same as the station starts it: from where the journal is, each card told as a record
    // run's. A turn ends by its polls only: the desk does not see the report.
    SameCardOutcome RunFrom(const JournalPlace& journal, const card::CardImage& image, SameCardSettings settings,
                            const IssueRunEvents& events) {
        settings.pollMs = 1;
        WorkObserver quiet;
        return RunSameImage(journal, lines.reader(), quiet, image, settings, events);
    }

    // Every turn, in order.
    const std::vector<TurnLog>& Log() const { return log_; }
    std::vector<AttemptResult> Results() const {
        std::vector<AttemptResult> results;
        for (const TurnLog& turn : log_)
            if (turn.report)
                results.push_back(turn.report->result);
        return results;
    }

    bool cancel = false;
    // Runs before each request is answered, with its command byte and the turn so far.
    std::function<void(uint8_t command, const TurnLog& turn)> beforeRequest;
    // Changes the card's reply to a request of the turn, before the card is reported.
    std::function<void(std::vector<uint8_t>& reply, uint8_t command, const TurnLog& turn)> alterReply;
    // Changes the PC/SC response to an APDU of a request of the turn, before the card is reported.
    std::function<void(std::vector<uint8_t>& response, std::span<const uint8_t> apdu, uint8_t command,
                       const TurnLog& turn)>
        alterResponse;
    bench::LineBench lines;

private:
    void BeforeRequest(std::span<const uint8_t> frame) {
        // A run that never ends is a fault of its own: it ends as if the port went.
        if (lines.Sent().size() > kRunaway)
            throw Failure{Outcome::PortFailed, "the run went on after its last card"};
        const uint8_t command = frame.size() > 1 ? frame[1] : 0;
        // A poll of the run's own (not the one that checks the card before the write) moves the turns on.
        const bool runPoll = command == CmdReadSerial && (field_ == nullptr || Reported());
        if (runPoll)
            MoveOn();
        TurnLog* turn = log_.empty() ? nullptr : &log_.back();
        working_ = turn && !Reported(); // on the card, before its report
        command_ = command;
        if (turn) {
            if (beforeRequest && working_)
                beforeRequest(command, *turn);
            turn->commands.push_back(command);
            turn->beeps += command == CmdBeep ? 1 : 0;
            turn->writes += IsWrite(command) && field_ ? 1 : 0;
        }
        // Over PC/SC a card put in the field is connected anew: only a change of card is one.
        if (shown_ == field_)
            return;
        shown_ = field_;
        if (field_)
            lines.Present(*field_);
        else
            lines.TakeAway();
    }

    bool Reported() const { return !log_.empty() && log_.back().report.has_value(); }

    // Before a poll: the card reported leaves once it has stayed its polls; the next comes once the
    // field was seen empty twice; when none is left, the run is cancelled.
    void MoveOn() {
        if (field_ && Reported() && staysFor_-- <= 0)
            field_ = nullptr;
        if (field_)
            return;
        if (emptyPolls_ < 2 && !log_.empty()) {
            ++emptyPolls_;
            return;
        }
        if (turns_.empty()) {
            finished_ = true;
            return;
        }
        const Turn turn = turns_.front();
        turns_.pop_front();
        field_ = turnCard_ = &cards_[turn.card];
        staysFor_ = turn.staysFor;
        emptyPolls_ = 0;
        log_.push_back({field_->GetUid()});
    }

    void Reported(const SameCardReport& report) {
        log_.back().report = report;
        log_.back().heldAtReport = turnCard_->GetMemory();
        if (staysFor_ <= 0)
            field_ = nullptr;
    }

    std::deque<sim::VirtualCard> cards_;
    std::optional<sim::VirtualCard*> shown_; // the card the reader has in its field, once told
    bool working_ = false;
    uint8_t command_ = 0;
    std::deque<Turn> turns_;
    std::vector<TurnLog> log_;
    sim::VirtualCard* field_ = nullptr;
    sim::VirtualCard* turnCard_ = nullptr;
    int staysFor_ = 0;
    int emptyPolls_ = 0;
    bool finished_ = false;
};

struct JournalFile {
    QTemporaryDir dir;
    std::string Path() const { return dir.filePath("journal.sqlite").toStdString(); }
    // "A0000001 issued", oldest first.
    std::vector<std::string> Lines() {
        issuance::Journal journal(Path(), issuance::Journal::Access::Read);
        std::vector<std::string> lines;
        for (const auto& a : journal.Attempts("visitors"))
            lines.push_back((a.record + " " + QString::fromLatin1(issuance::ResultName(a.result))).toStdString());
        return lines;
    }
};

SameCardSettings Settings(bool again = false) {
    SameCardSettings settings;
    settings.job = "visitors";
    settings.port = "scripted";
    settings.keys = {kFactory};
    settings.again = again;
    return settings;
}

SameCardOutcome RunOn(Desk& desk, JournalFile& file, const card::CardImage& image, SameCardSettings settings) {
    issuance::Journal journal(file.Path(), issuance::Journal::Access::Issue);
    return desk.Run(journal, image, std::move(settings));
}

// Where a fresh card's requests go on the line when nothing goes wrong, from the one after the
// poll that found it to the one before its beep, with their command bytes, and over PC/SC how many
// APDUs each sent.
struct CardRequests {
    std::vector<size_t> requests;
    std::vector<uint8_t> commands;
    std::vector<size_t> apdus;
    std::vector<std::vector<bool>> uidAsked; // by request and APDU: the UID was asked
};
CardRequests FirstCardRequests(LineKind kind, const card::CardImage& image) {
    Desk clean(kind, 1);
    clean.Present({0});
    JournalFile file;
    RunOn(clean, file, image, Settings());
    CardRequests first;
    const auto& sent = clean.lines.Sent();
    for (size_t i = 1; i < sent.size() && sent[i][1] != CmdBeep; ++i) {
        first.requests.push_back(i);
        first.commands.push_back(sent[i][1]);
        first.apdus.push_back(clean.lines.Pcsc() ? clean.lines.Apdus()[i] : 0);
        first.uidAsked.emplace_back();
        for (size_t apdu = 0; apdu < first.apdus.back(); ++apdu)
            first.uidAsked.back().push_back(clean.lines.AsksUid(i, apdu));
    }
    return first;
}

class SameCardRun : public ::testing::TestWithParam<LineKind> {};
} // namespace

INSTANTIATE_TEST_SUITE_P(Lines, SameCardRun, ::testing::Values(LineKind::Serial, LineKind::Pcsc),
                         bench::LineKindNamed());

TEST_P(SameCardRun, ThreeCardsInTurnEachGetTheImageAndAreJournalledIssued) {
    const card::CardImage image = VisitorImage();
    Desk desk(GetParam(), 3);
    for (size_t i = 0; i < 3; ++i)
        desk.Present({i});
    JournalFile file;
    SameCardSettings settings = Settings();
    settings.count = 3;
    const SameCardOutcome outcome = RunOn(desk, file, image, settings);

    EXPECT_EQ(outcome.stop, SameCardOutcome::Stop::Count);
    EXPECT_EQ(outcome.written, 3u);
    ASSERT_EQ(desk.Log().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TurnLog& turn = desk.Log()[i];
        ASSERT_TRUE(turn.report);
        EXPECT_EQ(turn.report->result, AttemptResult::Issued) << turn.report->detail.toStdString();
        EXPECT_EQ(turn.report->uid, desk.Card(i).GetUid());
        EXPECT_EQ(turn.report->written, i + 1);
        EXPECT_TRUE(HoldsImage(desk.Card(i), image));
        EXPECT_EQ(turn.beeps, 1);
    }
    EXPECT_EQ(file.Lines(), (std::vector<std::string>{"A0000001 issued", "A0000002 issued", "A0000003 issued"}));
    issuance::Journal journal(file.Path(), issuance::Journal::Access::Read);
    const auto attempts = journal.Attempts("visitors");
    EXPECT_EQ(attempts.front().dataSha256, SameCardDigest(image));
    EXPECT_EQ(attempts.front().port, "scripted");
}

// A card left on the reader after its report is not taken again, even where a card written before
// would be written again (--again): the next card is.
TEST_P(SameCardRun, ACardLeftInTheFieldIsNotWrittenTwice) {
    const card::CardImage image = VisitorImage();
    Desk desk(GetParam(), 2);
    desk.Present({0, 5});
    desk.Present({1});
    JournalFile file;
    RunOn(desk, file, image, Settings(true));

    EXPECT_EQ(desk.Results(), (std::vector<AttemptResult>{AttemptResult::Issued, AttemptResult::Issued}));
    ASSERT_EQ(desk.Log().size(), 2u);
    EXPECT_EQ(desk.Log()[0].writes, kWritesPerCard);
    EXPECT_EQ(desk.Log()[1].uid, desk.Card(1).GetUid());
    EXPECT_TRUE(HoldsImage(desk.Card(1), image));
}

// A card presented again later is skipped, unless the run writes it again; either way the journal
// says so, and a card written before opens with the image's keys.
TEST_P(SameCardRun, ACardPresentedAgainIsSkippedUnlessWrittenAgain) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "once");
        const card::CardImage image = VisitorImage();
        Desk desk(GetParam(), 2);
        desk.Present({0});
        desk.Present({1});
        desk.Present({0});
        JournalFile file;
        RunOn(desk, file, image, Settings(again));

        ASSERT_EQ(desk.Log().size(), 3u);
        const TurnLog& back = desk.Log()[2];
        ASSERT_TRUE(back.report);
        if (again) {
            EXPECT_EQ(back.report->result, AttemptResult::Issued) << back.report->detail.toStdString();
            EXPECT_EQ(back.writes, kWritesPerCard);
            EXPECT_EQ(back.beeps, 1);
            EXPECT_EQ(file.Lines(),
                      (std::vector<std::string>{"A0000001 issued", "A0000002 issued", "A0000001 issued"}));
        } else {
            EXPECT_EQ(back.report->result, AttemptResult::SkippedAlreadyIssued);
            EXPECT_FALSE(back.report->issuedAt.isEmpty());
            EXPECT_EQ(back.writes, 0);
            EXPECT_EQ(back.beeps, 0);
            EXPECT_EQ(file.Lines(), (std::vector<std::string>{"A0000001 issued", "A0000002 issued",
                                                              "A0000001 skipped-already-issued"}));
        }
        EXPECT_EQ(back.report->written, again ? 3u : 2u);
    }
}

// Whichever request of the first turn loses its reply, comes late or comes garbled (over PC/SC:
// whichever APDU of it loses its response, sees the card leave, or is answered with a status word
// no reader gives), a card the run calls issued holds the image; a write whose reply went wrong
// leaves the card in doubt, and the card, presented again, is written whole and issued.
TEST_P(SameCardRun, AReplyGoneWrongLeavesTheCardInDoubtUntilItComesBackAndIsWrittenWhole) {
    const card::CardImage image = VisitorImage();
    const CardRequests first = FirstCardRequests(GetParam(), image);
    ASSERT_EQ(std::ranges::count_if(first.commands, IsWrite), kWritesPerCard);
    // `uidAsked`: the fault hit the UID asked before the request, which the card did nothing for: the
    // line connects it again and the request goes on.
    const auto check = [&](size_t r, bool uidAsked, const std::function<void(bench::LineBench&)>& arrange) {
        Desk desk(GetParam(), 1);
        desk.Present({0});
        desk.Present({0});
        arrange(desk.lines);
        JournalFile file;
        RunOn(desk, file, image, Settings());

        ASSERT_EQ(desk.Log().size(), 2u);
        const SameCardReport& report = *desk.Log()[0].report;
        if (IsWrite(first.commands[r]) && !uidAsked) {
            EXPECT_EQ(report.result, AttemptResult::Unknown) << report.detail.toStdString();
            EXPECT_EQ(desk.Log()[0].beeps, 3);
        }
        if (report.result != AttemptResult::Issued) {
            const TurnLog& back = desk.Log()[1];
            ASSERT_TRUE(back.report);
            EXPECT_EQ(back.report->result, AttemptResult::Issued) << back.report->detail.toStdString();
            EXPECT_EQ(back.writes, kWritesPerCard);
            EXPECT_EQ(file.Lines().back(), "A0000001 issued");
        }
        EXPECT_TRUE(HoldsImage(desk.Card(0), image));
    };
    for (size_t r = 0; r < first.requests.size(); ++r) {
        if (GetParam() == LineKind::Serial) {
            for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled}) {
                SCOPED_TRACE(::testing::Message()
                             << "fault " << static_cast<int>(fault) << " at request " << first.requests[r]);
                check(r, false, [&](bench::LineBench& lines) { lines.SetSerialFault(first.requests[r], fault); });
            }
            continue;
        }
        const std::pair<const char*, ScriptedPcscPort::Fault> faults[] = {
            {"response lost", {PcscFault::ResponseLost}},
            {"card leaves", {PcscFault::CardLeaves}},
            {"status word 6F 00", {PcscFault::Refused, 0x6F00}},
        };
        for (const auto& [name, fault] : faults)
            for (size_t apdu = 0; apdu < first.apdus[r]; ++apdu) {
                SCOPED_TRACE(::testing::Message()
                             << name << " at APDU " << apdu << " of request " << first.requests[r]);
                check(r, first.uidAsked[r][apdu],
                      [&](bench::LineBench& lines) { lines.SetPcscFault(first.requests[r], apdu, fault); });
            }
    }
}

// The port goes as a request is sent: the run ends with the port's failure, and a card that may have
// taken a write is journalled in doubt first, with its report; before the first write nothing is
// journalled.
TEST_P(SameCardRun, ALostPortEndsTheRunOnceTheCardInHandIsJournalled) {
    const card::CardImage image = VisitorImage();
    const CardRequests first = FirstCardRequests(GetParam(), image);
    const auto firstWrite = std::ranges::find_if(first.commands, IsWrite) - first.commands.begin();
    for (const bool atWrite : {false, true}) {
        SCOPED_TRACE(atWrite ? "at the first write" : "at the first read");
        Desk desk(GetParam(), 1);
        desk.Present({0});
        desk.lines.LosePort(first.requests[atWrite ? static_cast<size_t>(firstWrite) : 0]);
        JournalFile file;
        try {
            RunOn(desk, file, image, Settings());
            ADD_FAILURE() << "the run went on without its port";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, Outcome::PortFailed);
        }
        if (atWrite) {
            ASSERT_EQ(desk.Log().size(), 1u);
            ASSERT_TRUE(desk.Log()[0].report);
            EXPECT_EQ(desk.Log()[0].report->result, AttemptResult::Unknown);
            EXPECT_EQ(file.Lines(), std::vector<std::string>{"A0000001 unknown"});
        } else {
            EXPECT_TRUE(file.Lines().empty());
        }
    }
}

// A reader that reads back only block 0 of each written sector (over PC/SC: refuses to read the
// second block) compared nothing beyond it: the card is in doubt, not issued, until it comes back and reads back whole.
TEST_P(SameCardRun, AReadBackOfPartOfASectorDoesNotIssueTheCard) {
    const card::CardImage image = VisitorImage();
    Desk desk(GetParam(), 1);
    desk.Present({0});
    desk.Present({0});
    desk.alterReply = [&desk](std::vector<uint8_t>& reply, uint8_t command, const TurnLog& turn) {
        const bool firstTurn = &turn == &desk.Log().front();
        if (!firstTurn || command != CmdReadSector || turn.writes == 0 || reply.size() != 55 || reply[1] != kStatusOk)
            return;
        reply[1] = kStatusBlock0Only;
        std::fill(reply.begin() + 6 + 16, reply.end() - 1, 0);
        reply.back() = FrameCheckByte(reply);
    };
    // The same over PC/SC: the reader refuses the second block of each read-back.
    desk.alterResponse = [&desk](std::vector<uint8_t>& response, std::span<const uint8_t> apdu, uint8_t command,
                                 const TurnLog& turn) {
        const bool firstTurn = &turn == &desk.Log().front();
        if (firstTurn && command == CmdReadSector && turn.writes > 0 && apdu[1] == kInsReadBinary && apdu[3] % 4 == 1)
            response = {kSwSecurityNotSatisfied >> 8, kSwSecurityNotSatisfied & 0xFF};
    };
    JournalFile file;
    const SameCardOutcome outcome = RunOn(desk, file, image, Settings());

    ASSERT_EQ(desk.Log().size(), 2u);
    // Written in the end, so no longer counted in doubt.
    EXPECT_EQ(outcome.written, 1u);
    EXPECT_EQ(outcome.inDoubt, 0u);
    const SameCardReport& first = *desk.Log()[0].report;
    EXPECT_EQ(first.result, AttemptResult::Unknown) << first.detail.toStdString();
    EXPECT_TRUE(first.detail.contains("written, not verified")) << first.detail.toStdString();
    EXPECT_EQ(desk.Log()[1].report->result, AttemptResult::Issued) << desk.Log()[1].report->detail.toStdString();
    EXPECT_EQ(file.Lines(), (std::vector<std::string>{"A0000001 unknown", "A0000001 issued"}));
}

// Another card slides in after the plan: before the write, at a write, or at the read-back. The
// polled card is never called issued; it is written whole when it comes back. Over PC/SC the card
// slid in is told by its UID before it is written.
TEST_P(SameCardRun, ASwapBetweenThePlanAndTheWriteNeverReportsSuccess) {
    struct Case {
        const char* name;
        std::function<bool(uint8_t command, const TurnLog& turn)> swapBefore;
        bool nothingWritten;
        bool otherCardTookAWrite = false;
    };
    const auto reads = [](const TurnLog& turn) { return std::ranges::count(turn.commands, CmdReadSector); };
    const std::vector<Case> cases = {
        {"at the check before the first write",
         [&](uint8_t command, const TurnLog& turn) { return command == CmdReadSerial && reads(turn) > 0; }, true},
        {"at the first write", [](uint8_t command, const TurnLog&) { return IsWrite(command); }, true},
        {"at the fourth write",
         [](uint8_t command, const TurnLog& turn) { return IsWrite(command) && turn.writes == 3; }, false, true},
        {"at the first read-back",
         [](uint8_t command, const TurnLog& turn) { return command == CmdReadSector && turn.writes > 0; }, false},
    };
    const card::CardImage image = VisitorImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk(GetParam(), 1);
        desk.Present({0});
        desk.Present({0});
        bool swapped = false;
        desk.beforeRequest = [&](uint8_t command, const TurnLog& turn) {
            if (!swapped && c.swapBefore(command, turn))
                swapped = true, desk.SwapIn();
        };
        const sim::VirtualCard before = desk.Card(0);
        JournalFile file;
        RunOn(desk, file, image, Settings());

        ASSERT_TRUE(swapped);
        ASSERT_EQ(desk.Log().size(), 2u);
        const SameCardReport& first = *desk.Log()[0].report;
        EXPECT_NE(first.result, AttemptResult::Issued);
        EXPECT_EQ(first.written, 0u);
        EXPECT_EQ(desk.Log()[0].beeps, 3);
        if (c.nothingWritten) {
            EXPECT_EQ(desk.Log()[0].heldAtReport, before.GetMemory());
        }
        if (desk.lines.Pcsc()) {
            // The UID asked before each write tells the card slid in: nothing is written to it. A
            // write refused so is in doubt on the polled card, as any write that ended unanswered.
            EXPECT_EQ(desk.stranger.GetMemory(), sim::VirtualCard(desk.stranger.GetUid()).GetMemory());
            EXPECT_TRUE(first.result == AttemptResult::Swapped || first.result == AttemptResult::Unknown)
                << first.detail.toStdString();
            EXPECT_TRUE(c.nothingWritten || first.result == AttemptResult::Unknown) << first.detail.toStdString();
        } else {
            EXPECT_EQ(first.result, c.nothingWritten ? AttemptResult::Swapped : AttemptResult::Unknown)
                << first.detail.toStdString();
            EXPECT_EQ(file.Lines().front(), c.nothingWritten ? "A0000001 swapped" : "A0000001 unknown");
        }
        if (c.otherCardTookAWrite && !desk.lines.Pcsc()) {
            // The card slid in took part of the image: the journal names it with the polled card.
            issuance::Journal journal(file.Path(), issuance::Journal::Access::Read);
            const issuance::AttemptRow attempt = journal.Attempts("visitors").front();
            EXPECT_EQ(attempt.replyUid, "CAFE0001");
            EXPECT_EQ(attempt.Holder(), "A0000001 CAFE0001");
        }
        EXPECT_EQ(desk.Log()[1].report->result, AttemptResult::Issued) << desk.Log()[1].report->detail.toStdString();
        EXPECT_TRUE(HoldsImage(desk.Card(0), image));
    }
}

// A sector no key opens keeps the image off the card whole: nothing is written to it, and the run
// goes on with the next card.
TEST_P(SameCardRun, ACardWhoseSectorTheKeysDoNotOpenIsRefusedWithNothingWritten) {
    const card::CardImage image = VisitorImage();
    Desk desk(GetParam(), 2);
    SetKeys(desk.Card(0), 2, kStrangerKey, kStrangerKey);
    const sim::VirtualCard before = desk.Card(0);
    desk.Present({0});
    desk.Present({1});
    JournalFile file;
    RunOn(desk, file, image, Settings());

    ASSERT_EQ(desk.Log().size(), 2u);
    const SameCardReport& refused = *desk.Log()[0].report;
    EXPECT_EQ(refused.result, AttemptResult::AuthFailed);
    EXPECT_TRUE(refused.detail.contains("sector 2: no key known that opens it")) << refused.detail.toStdString();
    EXPECT_TRUE(refused.detail.contains("nothing was written")) << refused.detail.toStdString();
    EXPECT_EQ(std::ranges::count_if(desk.Log()[0].commands, IsWrite), 0);
    EXPECT_EQ(desk.Log()[0].heldAtReport, before.GetMemory());
    EXPECT_EQ(desk.Card(0).GetMemory(), before.GetMemory());
    EXPECT_EQ(desk.Log()[0].beeps, 3);
    EXPECT_EQ(desk.Log()[1].report->result, AttemptResult::Issued);
    EXPECT_EQ(file.Lines(), (std::vector<std::string>{"A0000001 auth-failed", "A0000002 issued"}));
}

// Cancelled while the first card is being written: that card is finished, verified and journalled,
// and the run stops at its next poll; the next card is never taken.
TEST_P(SameCardRun, CancelStopsTheRunAfterTheCardInHand) {
    const card::CardImage image = VisitorImage();
    Desk desk(GetParam(), 2);
    desk.Present({0});
    desk.Present({1});
    desk.beforeRequest = [&](uint8_t command, const TurnLog&) {
        if (IsWrite(command))
            desk.cancel = true;
    };
    JournalFile file;
    const SameCardOutcome outcome = RunOn(desk, file, image, Settings());

    EXPECT_EQ(outcome.stop, SameCardOutcome::Stop::Cancelled);
    EXPECT_EQ(desk.Results(), std::vector<AttemptResult>{AttemptResult::Issued});
    EXPECT_TRUE(HoldsImage(desk.Card(0), image));
    EXPECT_EQ(desk.Log()[0].writes, kWritesPerCard);
    EXPECT_EQ(desk.lines.Sent().back()[1], CmdBeep); // no poll after the card's beep
    EXPECT_EQ(desk.Card(1).GetMemory(), sim::VirtualCard(desk.Card(1).GetUid()).GetMemory());
    EXPECT_EQ(file.Lines(), std::vector<std::string>{"A0000001 issued"});
}

// An image no card can take, or one that is not the image the job wrote its cards with, is refused
// before any request goes out.
TEST_P(SameCardRun, AnImageNoCardCanTakeOrAChangedImageIsRefusedBeforeAnyRequest) {
    JournalFile file;
    {
        Desk desk(GetParam(), 1);
        desk.Present({0});
        ASSERT_EQ(RunOn(desk, file, VisitorImage(), Settings()).written, 1u);
    }
    card::CardImage blocked = VisitorImage();
    blocked.Set(card::TrailerBlock(3), card::kAccessOffset, 0x00); // copies that disagree block the sector
    card::CardImage unknownBlock = VisitorImage();
    unknownBlock.Set(2 * 4 + 1, 5, std::nullopt);
    const std::vector<std::pair<card::CardImage, const char*>> cases = {
        {blocked, "sector 3: trailer refused"},
        {unknownBlock, "sector 2: block 9 is not wholly known"},
        {VisitorImage(0x50), "a changed image is a new job"},
    };
    for (const auto& [image, why] : cases) {
        SCOPED_TRACE(why);
        Desk desk(GetParam(), 1);
        desk.Present({0});
        try {
            RunOn(desk, file, image, Settings());
            ADD_FAILURE() << "the run went ahead";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, Outcome::BadArgument);
            EXPECT_TRUE(failure.message.contains(why)) << failure.message.toStdString();
        }
        EXPECT_TRUE(desk.lines.Sent().empty());
    }
}

// Started from where its journal is, the run opens it first and says so; a card that holds another
// job's record on a sector of the image is refused with nothing written, told as not issued (no
// result: nothing was tried) and heard as a card not issued.
TEST_P(SameCardRun, FromItsJournalsPlaceACardOfAnotherJobIsToldAsNotIssued) {
    JournalFile file;
    Desk desk(GetParam(), 1);
    {
        issuance::Journal journal(file.Path(), issuance::Journal::Access::Issue);
        journal.RecordAttempt({"staff", "R001", desk.Card(0).GetUid(), 1, "digest", "scripted"}, AttemptResult::Issued);
    }
    desk.Present({0});
    std::vector<std::string> told;
    std::optional<CardReport> reported;
    const IssueRunEvents events{[&](size_t rowsLeft, const std::optional<QString>& next) {
                                    told.push_back("started " + std::to_string(rowsLeft) +
                                                   (next ? " " + next->toStdString() : ""));
                                },
                                [&](const CardReport& report, size_t, const std::optional<QString>&) {
                                    told.push_back("card");
                                    reported = report;
                                }};
    SameCardSettings settings = Settings();
    settings.count = 1;
    const SameCardOutcome outcome = desk.RunFrom({file.Path()}, VisitorImage(), settings, events);

    EXPECT_EQ(told, (std::vector<std::string>{"started 0", "card"}));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->heldByOtherJob);
    EXPECT_FALSE(reported->result);
    EXPECT_TRUE(reported->record.isEmpty());
    EXPECT_TRUE(CardFailed(*reported));
    EXPECT_EQ(outcome.failed, 1u);
    ASSERT_EQ(desk.Log().size(), 1u);
    EXPECT_EQ(desk.Log()[0].writes, 0);
    EXPECT_EQ(desk.Log()[0].beeps, 3);
    EXPECT_TRUE(file.Lines().empty());
}
