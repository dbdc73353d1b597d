// Card work in-process against a scripted reader that answers as a card would, over the serial line
// and over PC/SC: every reply that can be lost, come late, come garbled, or never come because the
// port went away; on PC/SC every APDU whose response is lost, that the card leaves during, that the
// reader refuses, or that finds the reader unplugged.
#include "operations/batch.h"
#include "operations/card_walk.h"
#include "operations/field_poll.h"
#include "operations/perform.h"
#include "operations/restore_plan.h"
#include "operations/restore_write.h"
#include "protocol/apdu.h"
#include "reader/reader.h"
#include "reader/scripted_line.h"
#include "sim/sim_reader.h"

#include "line_bench.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardrw;
using Fault = ScriptedLine::Fault;
using bench::LineBench;
using bench::LineKind;
using PcscFault = ScriptedPcscPort::FaultKind;

namespace {
constexpr int kWaitMs = 100;
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kOther{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kUnknown{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// A card whose sector 1 opens with another key than the factory one, behind the scripted line.
struct Bench {
    sim::VirtualCard card;
    sim::VirtualCard otherCard{sim::VirtualCard::Uid{0xCA, 0xFE, 0x00, 0x01}};
    sim::SimReader sim{card};
    ScriptedLine line{[this](std::span<const uint8_t> frame) { return Answer(frame); }};
    Reader reader{line, kWaitMs};
    // After this many requests the card in the field is swapped for another.
    std::optional<size_t> swapAfter;

    Bench() {
        std::copy(kOther.begin(), kOther.end(), card.Block(1, 3).begin());
        std::copy(kOther.begin(), kOther.end(), card.Block(1, 3).begin() + 10);
        card.Block(1, 0)[0] = 0x42;
    }

    std::optional<std::vector<uint8_t>> Answer(std::span<const uint8_t> frame) {
        if (swapAfter && line.Sent().size() > *swapAfter)
            sim.SetCard(otherCard);
        return sim.Answer(frame);
    }
};

const SearchSettings kSearch{{kUnknown, kFactory, kOther}, {0, 1, 2}, true};

struct Recorder : WorkObserver {
    std::vector<ReplyOutcome> done;
    std::vector<Failure> failed;
    int silent = 0;
    int again = 0;
    void CardDone(const ReplyOutcome& outcome) override { done.push_back(outcome); }
    void CardFailed(const Uid&, const Failure& failure) override { failed.push_back(failure); }
    void ReaderSilent(int) override { ++silent; }
    void ReaderAnswersAgain() override { ++again; }
};
} // namespace

// The fixture itself: without the reader's rules a late reply is taken as the next request's.
TEST(ScriptedLine, DeliversALateReplyToWhateverIsSentNext) {
    Bench bench;
    bench.line.SetFault(0, Fault::Late);
    const auto read = BuildReadSectorFrame({1, KeyType::A, kUnknown});
    EXPECT_FALSE(bench.line.Exchange(read, pkReadSector, kWaitMs));
    const auto next = bench.line.Exchange(BuildReadSerialFrame(), pkReadSerial, kWaitMs);
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[1], kStatusAuthFailed) << "the late reply to the read came instead";
}

// After a request whose reply was lost, late or garbled, the next request goes out only once the
// line has been quiet, and gets its own reply.
TEST(Reader, NeverTakesAReplyLeftOverFromAnEarlierRequest) {
    for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Bench bench;
        bench.line.SetFault(0, fault);
        const auto first = bench.reader.Request(BuildReadSectorFrame({1, KeyType::A, kUnknown}), pkReadSector);
        EXPECT_TRUE(!first || !first->reply.Taken());
        const FieldState seen = PollField(bench.reader);
        EXPECT_EQ(seen.kind, FieldState::Kind::Card);
        EXPECT_EQ(bench.line.QuietWaits(), 1u);
    }
    Bench clean;
    PollField(clean.reader);
    PollField(clean.reader);
    EXPECT_EQ(clean.line.QuietWaits(), 0u) << "a line that answered is not waited on";
}

TEST(Reader, SendsNothingWhenCancelledBeforeTheLineWentQuiet) {
    Bench bench;
    bench.line.SetFault(0, Fault::Late);
    bench.line.CancelAfter(1);
    EXPECT_FALSE(bench.reader.Request(BuildReadSerialFrame(), pkReadSerial));
    EXPECT_FALSE(bench.reader.Request(BuildReadSerialFrame(), pkReadSerial));
    EXPECT_EQ(bench.line.Sent().size(), 1u);
}

// Any field, looked at through a function: every look but the first waits the poll interval, a
// reader silent three looks in a row is said once (and its answer again once), and each wait ends
// by its own rule or when the looks stop.
TEST(FieldWatch, TakesTurnsByPacedLooksWhateverItLooksThrough) {
    const Uid x{0x10, 0x00, 0x00, 0x01};
    const Uid y{0x10, 0x00, 0x00, 0x02};
    const FieldState card{FieldState::Kind::Card, x, true};
    const FieldState next{FieldState::Kind::Card, y, true};
    const FieldState empty{FieldState::Kind::Empty, {}, true};
    const FieldState twoCards{FieldState::Kind::Unclear, {}, true};
    const FieldState silent{};
    enum class Wait { ForCard, UntilXIsGone };
    struct Case {
        const char* name;
        Wait wait;
        std::vector<FieldState> looks; // then the looks stop
        bool ended;                    // a card came, or X left
        size_t looked;
        int silences;
        int answersAgain;
    };
    const std::vector<Case> cases = {
        {"a card after a silent reader", Wait::ForCard, {silent, silent, silent, empty, card}, true, 5, 1, 1},
        {"no card before the looks stop", Wait::ForCard, {empty, twoCards}, false, 3, 0, 0},
        {"gone after two empties in a row", Wait::UntilXIsGone, {card, empty, twoCards, empty, empty}, true, 5, 0, 0},
        {"gone when another card is named", Wait::UntilXIsGone, {card, next}, true, 2, 0, 0},
        {"still there when the looks stop", Wait::UntilXIsGone, {card, empty, card}, false, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t looked = 0;
        std::vector<int> pauses;
        Recorder seen;
        FieldWatch watch(
            [&]() -> std::optional<FieldState> {
                const size_t now = looked++; // the look that finds the looks stopped counts too
                if (now < c.looks.size())
                    return c.looks[now];
                return std::nullopt;
            },
            [&](int ms) { pauses.push_back(ms); }, 7, seen);
        const bool ended = c.wait == Wait::ForCard ? watch.WaitForCard() == x : watch.WaitUntilGone({x});
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(looked, c.looked);
        EXPECT_EQ(pauses, std::vector<int>(c.looked - 1, 7));
        EXPECT_EQ(seen.silent, c.silences);
        EXPECT_EQ(seen.again, c.answersAgain);
    }
}

namespace {
// Bench's cards: sector 1 opens with another key than the factory one.
struct Cards {
    sim::VirtualCard card;
    sim::VirtualCard otherCard{sim::VirtualCard::Uid{0xCA, 0xFE, 0x00, 0x01}};
    Cards() {
        std::copy(kOther.begin(), kOther.end(), card.Block(1, 3).begin());
        std::copy(kOther.begin(), kOther.end(), card.Block(1, 3).begin() + 10);
        card.Block(1, 0)[0] = 0x42;
    }
};

// The cards behind the line the test runs over.
struct Desk : Cards {
    LineBench lines;
    explicit Desk(LineKind kind) : lines(kind, card) {}
};

CardSearch Search(Desk& desk) {
    CardLink link(desk.lines.reader());
    WorkObserver quiet;
    return SearchCard(link, kSearch, quiet);
}

// No key the card did not accept is kept.
void ExpectOnlyKeysTheCardHas(const CardSearch& search, const CardSearch& whole) {
    for (size_t sector = 0; sector < search.keys.size(); ++sector) {
        if (search.keys[sector].a) {
            EXPECT_EQ(search.keys[sector].a, whole.keys[sector].a) << "sector " << sector;
        }
        if (search.keys[sector].b) {
            EXPECT_EQ(search.keys[sector].b, whole.keys[sector].b) << "sector " << sector;
        }
    }
}

// The PC/SC faults an APDU can meet, and what the work is told of the request.
struct PcscCase {
    const char* name;
    ScriptedPcscPort::Fault fault;
};
const PcscCase kPcscFaults[] = {
    {"response lost", {PcscFault::ResponseLost}},    {"card leaves", {PcscFault::CardLeaves}},
    {"refused 69 82", {PcscFault::Refused, 0x6982}}, {"unknown status word 6F 00", {PcscFault::Refused, 0x6F00}},
    {"reader gone", {PcscFault::ReaderGone}},
};

class OverBothLines : public ::testing::TestWithParam<LineKind> {};
} // namespace

INSTANTIATE_TEST_SUITE_P(Lines, OverBothLines, ::testing::Values(LineKind::Serial, LineKind::Pcsc),
                         bench::LineKindNamed());

TEST_P(OverBothLines, KeySearchFindsEveryKeyAndCountsTheBytesOnTheLine) {
    Desk desk(GetParam());
    CardLink link(desk.lines.reader());
    WorkObserver quiet;
    const CardSearch search = SearchCard(link, kSearch, quiet);
    ASSERT_FALSE(search.stopped) << search.stopped->message.toStdString();
    EXPECT_EQ(search.keys[0].a, kFactory);
    EXPECT_EQ(search.keys[1].a, kOther);
    EXPECT_EQ(search.keys[1].b, kOther);
    EXPECT_EQ(search.image.Block(4)[0], 0x42);
    EXPECT_EQ(link.requests, desk.lines.Sent().size());
    EXPECT_EQ(link.bytesSent, desk.lines.line().BytesSent());
    EXPECT_EQ(link.bytesReceived, desk.lines.line().BytesReceived());
}

// Whichever reply goes wrong, the search stops there with what it had found, sends nothing more,
// and never keeps a key the card did not accept.
TEST_P(OverBothLines, KeySearchStopsAtEveryReplyThatGoesWrong) {
    Desk reference(GetParam());
    const CardSearch whole = Search(reference);
    const size_t requests = reference.lines.Sent().size();
    if (GetParam() == LineKind::Serial) {
        struct Case {
            Fault fault;
            Outcome code;
        };
        for (const Case c : {Case{Fault::Lost, Outcome::NoReply}, Case{Fault::Late, Outcome::NoReply},
                             Case{Fault::Garbled, Outcome::BadCheck}, Case{Fault::PortLost, Outcome::PortFailed}}) {
            for (size_t at = 0; at < requests; ++at) {
                SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(c.fault) << " at request " << at);
                Desk desk(GetParam());
                desk.lines.SetSerialFault(at, c.fault);
                const CardSearch search = Search(desk);
                ASSERT_TRUE(search.stopped);
                EXPECT_EQ(search.stopped->code, c.code);
                EXPECT_EQ(desk.lines.Sent().size(), c.fault == Fault::PortLost ? at : at + 1);
                ExpectOnlyKeysTheCardHas(search, whole);
            }
        }
        return;
    }
    // A response lost or the card gone is no reply; a status word no reader gives is a bad reply;
    // a refusal is the card's answer (a key that does not open, a block not read), and the search
    // goes on without taking the key.
    for (const PcscCase& c : kPcscFaults)
        bench::ForEachApdu(reference.lines.Apdus(), [&](size_t request, size_t apdu) {
            SCOPED_TRACE(testing::Message() << c.name << " at APDU " << apdu << " of request " << request);
            Desk desk(GetParam());
            desk.lines.SetPcscFault(request, apdu, c.fault);
            const CardSearch search = Search(desk);
            ExpectOnlyKeysTheCardHas(search, whole);
            const bool gone = c.fault.kind == PcscFault::ReaderGone;
            if (!gone && reference.lines.AsksUid(request, apdu)) {
                // A card that does not give its UID has done nothing: the line connects it again
                // and goes on, or says it is not there or not selected.
                if (search.stopped) {
                    EXPECT_TRUE(search.stopped->code == Outcome::NoCard ||
                                search.stopped->code == Outcome::ReaderFailure)
                        << search.stopped->message.toStdString();
                }
                return;
            }
            if (c.fault.kind == PcscFault::Refused && c.fault.sw == 0x6982)
                return;
            ASSERT_TRUE(search.stopped);
            const bool garbled = c.fault.sw == 0x6F00;
            EXPECT_EQ(search.stopped->code, gone      ? Outcome::PortFailed
                                            : garbled ? Outcome::BadReply
                                                      : Outcome::NoReply)
                << search.stopped->message.toStdString();
            EXPECT_EQ(desk.lines.Sent().size(), gone && apdu == 0 ? request : request + 1);
        });
}

TEST_P(OverBothLines, KeySearchStopsWhenAnotherCardAnswers) {
    Desk desk(GetParam());
    desk.lines.BeforeEachRequest([&](size_t request, std::span<const uint8_t>) {
        if (request == 2)
            desk.lines.Present(desk.otherCard);
    });
    const CardSearch search = Search(desk);
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::CardSwapped);
    EXPECT_EQ(desk.lines.Sent().size(), 3u);
    EXPECT_EQ(search.image.uid, std::vector<uint8_t>({0x12, 0x34, 0x56, 0x78}));
}

TEST_P(OverBothLines, KeySearchStopsBetweenRequestsWhenCancelled) {
    Desk desk(GetParam());
    desk.lines.CancelAfter(2);
    const CardSearch search = Search(desk);
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::Interrupted);
    EXPECT_EQ(desk.lines.Sent().size(), 2u);
}

namespace {
Request WriteWithReadBack() {
    const SectorKey target{2, KeyType::A, kFactory};
    SectorData data{};
    data.fill(0x5A);
    return Request{BuildWriteSectorFrame(target, data), pkWriteSector, BuildReadSectorFrame(target),
                   std::vector<uint8_t>(data.begin(), data.end())};
}

// The worst a batch can say of its card when the request `command` went wrong: a poll or a beep
// costs nothing, a write is no reply, a read-back leaves the write unverified.
Outcome WorstWhenLost(uint8_t command) {
    switch (command) {
    case CmdWriteSector:
        return Outcome::NoReply;
    case CmdReadSector:
        return Outcome::NotVerified;
    default:
        return Outcome::Ok;
    }
}

// One batch of one card, the card leaving the field once it was written; `arrange` sets a fault.
struct BatchRun {
    Desk desk;
    Recorder seen;
    Outcome worst;
    BatchRun(LineKind kind, const std::function<void(LineBench&)>& arrange) : desk(kind) {
        bool written = false;
        desk.lines.BeforeEachRequest([&](size_t, std::span<const uint8_t> frame) {
            if (frame[1] == CmdWriteSector)
                written = true;
            else if (frame[1] == CmdReadSerial && written)
                desk.lines.TakeAway();
            else if (frame[1] == CmdReadSerial && desk.lines.Pcsc())
                desk.lines.Port().SetPresent(true); // a card that left before the write comes back
        });
        arrange(desk.lines);
        worst = RunBatch(desk.lines.reader(), WriteWithReadBack(), {1, 10, 50}, seen);
    }
};
} // namespace

// A card is written once whatever reply is lost, and its outcome is reported once: a lost write
// reply is no reply, a lost read-back leaves the write unverified, and a lost poll or beep costs
// nothing.
TEST_P(OverBothLines, BatchWritesEachCardOnceWhateverReplyIsLostOrLate) {
    const BatchRun clean(GetParam(), [](LineBench&) {});
    ASSERT_EQ(clean.worst, Outcome::Ok);
    // Requests of the clean run: poll, write, read-back, beep, then polls until the card is gone.
    const auto check = [](const BatchRun& run, Outcome worst) {
        EXPECT_EQ(run.worst, worst);
        EXPECT_EQ(run.desk.lines.Count(CmdWriteSector), 1u);
        EXPECT_EQ(run.seen.done.size() + run.seen.failed.size(), 1u);
        EXPECT_EQ(run.desk.lines.Count(CmdBeep), worst == Outcome::Ok ? 1u : 3u)
            << "one beep for a card done, three for one that failed";
    };
    if (GetParam() == LineKind::Serial) {
        struct Case {
            size_t at;
            Outcome worst;
        };
        for (const Fault fault : {Fault::Lost, Fault::Late})
            for (const Case c : {Case{0, Outcome::Ok}, Case{1, Outcome::NoReply}, Case{2, Outcome::NotVerified},
                                 Case{3, Outcome::Ok}, Case{4, Outcome::Ok}, Case{5, Outcome::Ok}}) {
                SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at reply " << c.at);
                check(BatchRun(GetParam(), [&](LineBench& lines) { lines.SetSerialFault(c.at, fault); }), c.worst);
            }
        return;
    }
    ASSERT_EQ(clean.desk.lines.Sent().size(), 4u);
    for (const PcscFault kind : {PcscFault::ResponseLost, PcscFault::CardLeaves})
        bench::ForEachApdu(clean.desk.lines.Apdus(), [&](size_t request, size_t apdu) {
            SCOPED_TRACE(testing::Message() << (kind == PcscFault::CardLeaves ? "card leaves" : "response lost")
                                            << " at APDU " << apdu << " of request " << request);
            const uint8_t command = clean.desk.lines.Sent()[request][1];
            const BatchRun run(GetParam(), [&](LineBench& lines) { lines.SetPcscFault(request, apdu, {kind}); });
            if (clean.desk.lines.AsksUid(request, apdu)) {
                // The card did nothing: connected again it is written, or it left before the write;
                // either way once at most, and done only when it holds the data.
                EXPECT_LE(run.desk.lines.Count(CmdWriteSector), 1u);
                EXPECT_EQ(run.seen.done.size() + run.seen.failed.size(), 1u);
                if (run.worst == Outcome::Ok) {
                    EXPECT_EQ(run.desk.card.Block(2, 2)[15], 0x5A);
                }
                return;
            }
            check(run, WorstWhenLost(command));
        });
}

// A write the reader refuses, at any of its APDUs, fails: it is never reported done.
TEST(PcscBatch, NeverReportsARefusedWriteDone) {
    const BatchRun clean(LineKind::Pcsc, [](LineBench&) {});
    for (const uint16_t sw : {0x6982, 0x6986, 0x6300, 0x6F00})
        for (size_t apdu = 0; apdu < clean.desk.lines.Apdus()[1]; ++apdu) {
            if (clean.desk.lines.AsksUid(1, apdu))
                continue; // not the write's: the card is connected again and written
            SCOPED_TRACE(testing::Message() << std::hex << sw << " at APDU " << apdu << " of the write");
            const BatchRun run(LineKind::Pcsc, [&](LineBench& lines) {
                lines.SetPcscFault(1, apdu, {PcscFault::Refused, sw});
            });
            EXPECT_NE(run.worst, Outcome::Ok);
            EXPECT_EQ(run.seen.done.size() + run.seen.failed.size(), 1u);
            for (const ReplyOutcome& done : run.seen.done)
                EXPECT_NE(done.code, Outcome::Ok);
            EXPECT_EQ(run.desk.lines.Count(CmdBeep), 3u);
        }
}

// The last of `count` cards ends the batch at once: it need not leave the field first.
TEST_P(OverBothLines, BatchEndsAfterTheLastCardWhileItStaysInTheField) {
    Desk desk(GetParam());
    desk.lines.CancelAfter(50); // a batch waiting for the card to leave would poll on until here
    Recorder seen;
    EXPECT_EQ(RunBatch(desk.lines.reader(), WriteWithReadBack(), {1, 10, 50}, seen), Outcome::Ok);
    EXPECT_EQ(desk.lines.Sent().size(), 4u) << "poll, write, read-back, beep, and nothing after";
    EXPECT_EQ(seen.done.size(), 1u);
}

// A PC/SC reader answers every poll from presence: it has no silence to report.
TEST(Batch, ReportsAReaderThatStopsAnsweringAndAnswersAgain) {
    Bench bench;
    for (size_t at = 0; at < 4; ++at)
        bench.line.SetFault(at, Fault::Lost);
    bench.line.CancelAfter(6);
    Recorder seen;
    RunBatch(bench.reader, WriteWithReadBack(), {0, 10, 50}, seen);
    EXPECT_EQ(seen.silent, 1);
    EXPECT_EQ(seen.again, 1);
}

TEST_P(OverBothLines, BatchAReplyNamingAnotherCardIsASwapNeverASuccess) {
    Desk desk(GetParam());
    desk.lines.BeforeEachRequest([&](size_t request, std::span<const uint8_t>) {
        if (request == 1) // the poll names the first card, the write reaches another
            desk.lines.Present(desk.otherCard);
    });
    desk.lines.CancelAfter(2);
    Recorder seen;
    const Outcome worst = RunBatch(desk.lines.reader(), WriteWithReadBack(), {1, 10, 50}, seen);
    EXPECT_EQ(worst, Outcome::CardSwapped);
    ASSERT_EQ(seen.done.size(), 1u);
    EXPECT_EQ(seen.done[0].code, Outcome::CardSwapped);
    if (desk.lines.Pcsc()) // the UID asked before the write tells the other card: nothing written
        EXPECT_EQ(desk.otherCard.Block(2, 0)[0], 0x00);
}

TEST_P(OverBothLines, BatchALostPortEndsTheBatch) {
    Desk desk(GetParam());
    desk.lines.LosePort(1);
    Recorder seen;
    try {
        RunBatch(desk.lines.reader(), WriteWithReadBack(), {1, 10, 50}, seen);
        FAIL() << "the batch went on";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::PortFailed);
    }
    EXPECT_EQ(desk.lines.Count(CmdWriteSector), 0u);
}

namespace {
// Restores sectors 1 and 2 of a factory card from a file that holds other data in them: the search
// first, then the check of the card, two writes and two read-backs. `arrange` gets the number of
// requests the search sent.
struct RestoreRun {
    Desk desk;
    RestoreReport report;
    std::optional<Failure> stopped;
    size_t searchRequests = 0;

    RestoreRun(LineKind kind, const std::function<void(Desk&, size_t searchRequests)>& arrange) : desk(kind) {
        CardLink link(desk.lines.reader());
        WorkObserver quiet;
        const std::vector<size_t> sectors{1, 2};
        const CardSearch search = SearchCard(link, {{kFactory, kOther}, sectors, true}, quiet);
        searchRequests = desk.lines.Sent().size();
        arrange(desk, searchRequests);
        card::CardImage file = card::CardImage::FromRaw(desk.card.GetMemory());
        for (const size_t block : {4, 8}) {
            card::BlockBytes bytes{};
            bytes.fill(static_cast<uint8_t>(block));
            file.SetBlock(block, bytes);
        }
        const RestorePlan plan = PlanRestore(file, search.image, search.keys, sectors, false);
        try {
            CheckTheCardPlanned(link);
            stopped = WriteRestore(link, plan, file, report, quiet);
        } catch (const Failure& failure) {
            stopped = failure;
        }
    }
};
} // namespace

namespace {
// Every sector the restore says verified holds the file's data on the card.
void ExpectVerifiedOnTheCard(const RestoreRun& run) {
    for (const size_t sector : run.report.verified)
        EXPECT_EQ(run.desk.card.Block(sector, 0)[0], static_cast<uint8_t>(sector * 4)) << "sector " << sector;
}
} // namespace

TEST_P(OverBothLines, RestoreSaysOfEverySectorWhatBecameOfItWhicheverReplyIsLostOrLate) {
    const RestoreRun clean(GetParam(), [](Desk&, size_t) {});
    ASSERT_FALSE(clean.stopped) << clean.stopped->message.toStdString();
    EXPECT_EQ(clean.report.verified, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(clean.desk.lines.Sent().size(), clean.searchRequests + 5);

    using List = std::vector<size_t>;
    struct Case {
        size_t lost; // after the search: the check, write 1, write 2, read-back 1, read-back 2
        Outcome code;
        List written, verified, notVerified, possiblyWritten, notReached;
    };
    const Case cases[] = {
        {0, Outcome::NoReply, {}, {}, {}, {}, {}},           {1, Outcome::NoReply, {}, {}, {}, {1}, {2}},
        {2, Outcome::NoReply, {1}, {}, {1}, {2}, {}},        {3, Outcome::NotVerified, {1, 2}, {}, {1, 2}, {}, {}},
        {4, Outcome::NotVerified, {1, 2}, {1}, {2}, {}, {}},
    };
    const auto check = [](const RestoreRun& run, const Case& c) {
        ASSERT_TRUE(run.stopped);
        EXPECT_EQ(run.stopped->code, c.code) << run.stopped->message.toStdString();
        EXPECT_EQ(run.report.written, c.written);
        EXPECT_EQ(run.report.verified, c.verified);
        EXPECT_EQ(run.report.notVerified, c.notVerified);
        EXPECT_EQ(run.report.possiblyWritten, c.possiblyWritten);
        EXPECT_EQ(run.report.notReached, c.notReached);
        EXPECT_EQ(run.desk.lines.Sent().size(), run.searchRequests + c.lost + 1) << "a request after the loss";
    };
    if (GetParam() == LineKind::Serial) {
        for (const Fault fault : {Fault::Lost, Fault::Late})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at reply " << c.lost);
                check(RestoreRun(GetParam(),
                                 [&](Desk& d, size_t search) { d.lines.SetSerialFault(search + c.lost, fault); }),
                      c);
            }
        return;
    }
    // Over PC/SC the check connects the card again (the search ended on a key refused) and reads its
    // UID; every APDU of the check, the writes and the read-backs is lost, or the card leaves at it.
    // A UID asked before a request is no part of it: losing it loses nothing.
    const std::vector<size_t>& apdus = clean.desk.lines.Apdus();
    for (const PcscFault kind : {PcscFault::ResponseLost, PcscFault::CardLeaves})
        for (const Case& c : cases)
            for (size_t apdu = 0; apdu < apdus[clean.searchRequests + c.lost]; ++apdu) {
                SCOPED_TRACE(testing::Message() << (kind == PcscFault::CardLeaves ? "card leaves" : "response lost")
                                                << " at APDU " << apdu << " of request " << c.lost);
                const size_t request = clean.searchRequests + c.lost;
                const RestoreRun run(
                    GetParam(), [&](Desk& d, size_t search) { d.lines.SetPcscFault(search + c.lost, apdu, {kind}); });
                if (clean.desk.lines.AsksUid(request, apdu)) {
                    // The card did nothing: it is connected again and the restore goes on, or it
                    // left; a sector is verified only when the card holds it.
                    ExpectVerifiedOnTheCard(run);
                    continue;
                }
                check(run, c);
            }
}

// A write the PC/SC reader refuses at any of its APDUs fails, and nothing after it is taken for
// the card's: the restore says which sector failed and which were never reached.
TEST(PcscRestore, NeverVerifiesASectorWhoseWriteWasRefused) {
    const RestoreRun clean(LineKind::Pcsc, [](Desk&, size_t) {});
    const size_t write1 = clean.searchRequests + 1;
    for (const uint16_t sw : {0x6982, 0x6986, 0x6300})
        for (size_t apdu = 0; apdu < clean.desk.lines.Apdus()[write1]; ++apdu) {
            if (clean.desk.lines.AsksUid(write1, apdu))
                continue; // not the write's: the card is connected again and written
            SCOPED_TRACE(testing::Message() << std::hex << sw << " at APDU " << apdu << " of the first write");
            const RestoreRun run(LineKind::Pcsc, [&](Desk& d, size_t search) {
                d.lines.SetPcscFault(search + 1, apdu, {PcscFault::Refused, sw});
            });
            EXPECT_TRUE(std::find(run.report.verified.begin(), run.report.verified.end(), 1u) ==
                        run.report.verified.end());
            EXPECT_TRUE(std::find(run.report.written.begin(), run.report.written.end(), 1u) ==
                        run.report.written.end());
        }
}

// A card swapped before a write is told by its UID: on the serial line a sector it took is named as
// written to another card, one it refused as failed; over PC/SC the UID asked before the write tells
// it first, and nothing is written to it. Nothing after is written to either card.
TEST_P(OverBothLines, RestoreTellsACardSwappedBeforeEachWrite) {
    for (const size_t at : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "swapped before request " << at << " after the search");
        const RestoreRun run(GetParam(), [&](Desk& d, size_t search) {
            d.lines.BeforeEachRequest([&d, at, search](size_t request, std::span<const uint8_t>) {
                if (request == search + at)
                    d.lines.Present(d.otherCard);
            });
        });
        ASSERT_TRUE(run.stopped);
        EXPECT_EQ(run.stopped->code, Outcome::CardSwapped) << run.stopped->message.toStdString();
        if (run.desk.lines.Pcsc()) { // the UID asked before the write tells the other card
            EXPECT_TRUE(run.report.otherCard.isEmpty());
            EXPECT_EQ(run.desk.otherCard.GetMemory(), sim::VirtualCard(run.desk.otherCard.GetUid()).GetMemory())
                << "nothing written to the other card";
            EXPECT_EQ(run.report.written, at == 1 ? std::vector<size_t>{} : std::vector<size_t>{1});
        } else if (at == 1) { // the other card's sector 1 does not open with this card's key: it refuses
            EXPECT_EQ(run.report.failed, std::vector<size_t>{1});
            EXPECT_TRUE(run.report.otherCard.isEmpty());
            EXPECT_TRUE(run.report.written.empty());
        } else {
            EXPECT_EQ(run.report.otherCardUid, (Uid{0xCA, 0xFE, 0x00, 0x01}));
            EXPECT_EQ(run.report.otherCard.size(), 1u) << run.report.otherCard.join(", ").toStdString();
            EXPECT_EQ(run.report.written, std::vector<size_t>{1});
        }
        EXPECT_TRUE(run.report.verified.empty());
        EXPECT_EQ(run.desk.lines.Count(CmdWriteSector), at) << "no write after the one another card took";
    }
}

namespace {
// Every way one request can go wrong on the desk's line: on the serial line each fault at it; on
// PC/SC each fault at each APDU it sent in a clean run (`apdus`).
void ForEachFaultOf(LineKind kind, size_t request, size_t apdus,
                    const std::function<void(size_t apdu, const std::function<void(LineBench&)>& arrange)>& each) {
    if (kind == LineKind::Serial) {
        for (const Fault fault : {Fault::Lost, Fault::Late, Fault::Garbled, Fault::PortLost}) {
            SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at request " << request);
            each(0, [&](LineBench& lines) { lines.SetSerialFault(request, fault); });
        }
        return;
    }
    for (const PcscCase& c : kPcscFaults)
        for (size_t apdu = 0; apdu < apdus; ++apdu) {
            SCOPED_TRACE(testing::Message() << c.name << " at APDU " << apdu << " of request " << request);
            each(apdu, [&](LineBench& lines) { lines.SetPcscFault(request, apdu, c.fault); });
        }
}

// The request performed on a desk set up by `arrange`: its outcome, or the failure that ended it.
struct Performed {
    Desk desk;
    std::optional<ReplyOutcome> outcome;
    std::optional<Failure> failed;
    Performed(LineKind kind, const Request& request, const std::function<void(LineBench&)>& arrange) : desk(kind) {
        arrange(desk.lines);
        try {
            outcome = Perform(desk.lines.reader(), request);
        } catch (const Failure& failure) {
            failed = failure;
        }
    }
    bool Done() const { return outcome && outcome->code == Outcome::Ok; }
};

Request ChangeKeys() {
    const SectorKey target{3, KeyType::A, kFactory};
    return Request{
        BuildChangeKeysAndAccessFrame(target, kOther, {0xFF, 0x07, 0x80, 0x69}, kOther, kModeKeysABAndAccess),
        pkChangeKey};
}
} // namespace

// A write is done only once the card read it back the same: whatever goes wrong with the write,
// it is not done; whatever goes wrong with the read-back, it is not verified.
TEST_P(OverBothLines, AWriteIsDoneOnlyWhenItReadsBackTheSame) {
    const Performed clean(GetParam(), WriteWithReadBack(), [](LineBench&) {});
    ASSERT_TRUE(clean.Done());
    EXPECT_EQ(clean.outcome->verified, true);
    EXPECT_EQ(clean.desk.card.Block(2, 2)[15], 0x5A);
    ASSERT_EQ(clean.desk.lines.Sent().size(), 2u);
    for (const size_t request : {0u, 1u}) {
        const size_t apdus = clean.desk.lines.Pcsc() ? clean.desk.lines.Apdus()[request] : 0;
        ForEachFaultOf(GetParam(), request, apdus, [&](size_t apdu, const std::function<void(LineBench&)>& arrange) {
            const Performed run(GetParam(), WriteWithReadBack(), arrange);
            if (run.outcome && run.outcome->verified == true) {
                EXPECT_EQ(run.desk.card.Block(2, 2)[15], 0x5A) << "verified, not on the card";
            }
            if (clean.desk.lines.Pcsc() && clean.desk.lines.AsksUid(request, apdu))
                return; // the card did nothing: connected again, the request goes on
            if (request == 0) {
                EXPECT_FALSE(run.Done()) << "a write gone wrong said done";
            }
            if (clean.desk.lines.Pcsc() && request == 1 && clean.desk.lines.ReadsALaterBlock(request, apdu))
                return; // read again authenticated, and verified only from what the card holds (above)
            EXPECT_FALSE(run.outcome && run.outcome->verified == true) << "verified without reading back";
        });
    }
}

// New keys are never said to be on the card when the request's reply went wrong.
TEST_P(OverBothLines, ChangedKeysAreNeverSaidDoneWhenTheReplyGoesWrong) {
    const Performed clean(GetParam(), ChangeKeys(), [](LineBench&) {});
    ASSERT_TRUE(clean.Done());
    EXPECT_EQ(clean.desk.card.KeyA(3), kOther);
    EXPECT_EQ(clean.desk.card.KeyB(3), kOther);
    const size_t apdus = clean.desk.lines.Pcsc() ? clean.desk.lines.Apdus()[0] : 0;
    ForEachFaultOf(GetParam(), 0, apdus, [&](size_t apdu, const std::function<void(LineBench&)>& arrange) {
        const Performed run(GetParam(), ChangeKeys(), arrange);
        if (clean.desk.lines.Pcsc() && clean.desk.lines.AsksUid(0, apdu)) {
            if (run.Done()) {
                EXPECT_EQ(run.desk.card.KeyA(3), kOther) << "done, not on the card";
            }
            return;
        }
        EXPECT_FALSE(run.Done());
    });
}
