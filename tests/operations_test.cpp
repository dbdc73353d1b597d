// Card work in-process against a scripted reader that answers as a card would: every reply that
// can be lost, come late, come garbled, or never come because the port went away.
#include "operations/batch.h"
#include "operations/card_walk.h"
#include "operations/field_poll.h"
#include "operations/restore_plan.h"
#include "operations/restore_write.h"
#include "reader/reader.h"
#include "reader/scripted_line.h"
#include "sim/sim_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardrw;
using Fault = ScriptedLine::Fault;

namespace {
constexpr int kWaitMs = 100;
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kOther{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kUnknown{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

size_t CountCommand(const ScriptedLine& line, uint8_t command) {
    return static_cast<size_t>(std::count_if(line.Sent().begin(), line.Sent().end(), [&](const auto& frame) {
        return frame.size() > 1 && frame[1] == command;
    }));
}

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

CardSearch Search(Bench& bench) {
    CardLink link(bench.reader);
    WorkObserver quiet;
    return SearchCard(link, kSearch, quiet);
}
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

TEST(KeySearch, FindsEveryKeyAndCountsTheBytesOnTheLine) {
    Bench bench;
    CardLink link(bench.reader);
    WorkObserver quiet;
    const CardSearch search = SearchCard(link, kSearch, quiet);
    ASSERT_FALSE(search.stopped) << search.stopped->message.toStdString();
    EXPECT_EQ(search.keys[0].a, kFactory);
    EXPECT_EQ(search.keys[1].a, kOther);
    EXPECT_EQ(search.keys[1].b, kOther);
    EXPECT_EQ(search.image.Block(4)[0], 0x42);
    EXPECT_EQ(link.requests, bench.line.Sent().size());
    EXPECT_EQ(link.bytesSent, bench.line.BytesSent());
    EXPECT_EQ(link.bytesReceived, bench.line.BytesReceived());
}

// Whichever reply goes wrong, the search stops there with what it had found, sends nothing more,
// and never keeps a key the card did not accept.
TEST(KeySearch, StopsAtEveryReplyThatGoesWrong) {
    Bench reference;
    const CardSearch whole = Search(reference);
    const size_t requests = reference.line.Sent().size();
    struct Case {
        Fault fault;
        Outcome code;
    };
    for (const Case c : {Case{Fault::Lost, Outcome::NoReply}, Case{Fault::Late, Outcome::NoReply},
                         Case{Fault::Garbled, Outcome::BadCheck}, Case{Fault::PortLost, Outcome::PortFailed}}) {
        for (size_t at = 0; at < requests; ++at) {
            SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(c.fault) << " at request " << at);
            Bench bench;
            bench.line.SetFault(at, c.fault);
            const CardSearch search = Search(bench);
            ASSERT_TRUE(search.stopped);
            EXPECT_EQ(search.stopped->code, c.code);
            EXPECT_EQ(bench.line.Sent().size(), c.fault == Fault::PortLost ? at : at + 1);
            for (size_t sector = 0; sector < search.keys.size(); ++sector) {
                if (search.keys[sector].a) {
                    EXPECT_EQ(search.keys[sector].a, whole.keys[sector].a);
                }
                if (search.keys[sector].b) {
                    EXPECT_EQ(search.keys[sector].b, whole.keys[sector].b);
                }
            }
        }
    }
}

TEST(KeySearch, StopsWhenAnotherCardAnswers) {
    Bench bench;
    bench.swapAfter = 2;
    const CardSearch search = Search(bench);
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::CardSwapped);
    EXPECT_EQ(bench.line.Sent().size(), 3u);
    EXPECT_EQ(search.image.uid, std::vector<uint8_t>({0x12, 0x34, 0x56, 0x78}));
}

TEST(KeySearch, StopsBetweenRequestsWhenCancelled) {
    Bench bench;
    bench.line.CancelAfter(2);
    const CardSearch search = Search(bench);
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::Interrupted);
    EXPECT_EQ(bench.line.Sent().size(), 2u);
}

namespace {
Request WriteWithReadBack() {
    const SectorKey target{2, KeyType::A, kFactory};
    SectorData data{};
    data.fill(0x5A);
    return Request{BuildWriteSectorFrame(target, data), pkWriteSector, BuildReadSectorFrame(target),
                   std::vector<uint8_t>(data.begin(), data.end())};
}
} // namespace

// A card is written once whatever reply is lost, and its outcome is reported once: a lost write
// reply is no reply, a lost read-back leaves the write unverified, and a lost poll or beep costs
// nothing.
TEST(Batch, WritesEachCardOnceWhateverReplyIsLostOrLate) {
    const Request request = WriteWithReadBack();
    // Requests of the clean run: poll, write, read-back, beep, then polls until the card is gone.
    struct Case {
        size_t at;
        Outcome worst;
    };
    for (const Fault fault : {Fault::Lost, Fault::Late})
        for (const Case c : {Case{0, Outcome::Ok}, Case{1, Outcome::NoReply}, Case{2, Outcome::NotVerified},
                             Case{3, Outcome::Ok}, Case{4, Outcome::Ok}, Case{5, Outcome::Ok}}) {
            SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at reply " << c.at);
            Bench bench;
            bool written = false;
            ScriptedLine line{[&](std::span<const uint8_t> frame) {
                if (frame[1] == CmdWriteSector)
                    written = true;
                else if (frame[1] == CmdReadSerial && written)
                    bench.sim.field = sim::SimReader::Field::NoCard;
                return bench.sim.Answer(frame);
            }};
            line.SetFault(c.at, fault);
            Reader reader(line, kWaitMs);
            Recorder seen;
            const Outcome worst = RunBatch(reader, request, {1, 10, 50}, seen);
            EXPECT_EQ(worst, c.worst);
            EXPECT_EQ(CountCommand(line, CmdWriteSector), 1u);
            EXPECT_EQ(seen.done.size() + seen.failed.size(), 1u);
            EXPECT_EQ(CountCommand(line, CmdBeep), c.worst == Outcome::Ok ? 1u : 3u)
                << "one beep for a card done, three for one that failed";
        }
}

// The last of `count` cards ends the batch at once: it need not leave the field first.
TEST(Batch, EndsAfterTheLastCardWhileItStaysInTheField) {
    Bench bench;
    bench.line.CancelAfter(50); // a batch waiting for the card to leave would poll on until here
    Recorder seen;
    EXPECT_EQ(RunBatch(bench.reader, WriteWithReadBack(), {1, 10, 50}, seen), Outcome::Ok);
    EXPECT_EQ(bench.line.Sent().size(), 4u) << "poll, write, read-back, beep, and nothing after";
    EXPECT_EQ(seen.done.size(), 1u);
}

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

TEST(Batch, AReplyNamingAnotherCardIsASwapNeverASuccess) {
    Bench bench;
    bench.swapAfter = 1; // the poll names the first card, the write reaches another
    bench.line.CancelAfter(2);
    Recorder seen;
    const Outcome worst = RunBatch(bench.reader, WriteWithReadBack(), {1, 10, 50}, seen);
    EXPECT_EQ(worst, Outcome::CardSwapped);
    ASSERT_EQ(seen.done.size(), 1u);
    EXPECT_EQ(seen.done[0].code, Outcome::CardSwapped);
}

TEST(Batch, ALostPortEndsTheBatch) {
    Bench bench;
    bench.line.SetFault(1, Fault::PortLost);
    Recorder seen;
    try {
        RunBatch(bench.reader, WriteWithReadBack(), {1, 10, 50}, seen);
        FAIL() << "the batch went on";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::PortFailed);
    }
    EXPECT_EQ(CountCommand(bench.line, CmdWriteSector), 0u);
}

namespace {
// Restores sectors 1 and 2 of a factory card from a file that holds other data in them: the search
// first, then the check of the card, two writes and two read-backs.
struct RestoreRun {
    Bench bench;
    RestoreReport report;
    std::optional<Failure> stopped;
    size_t searchRequests = 0;

    explicit RestoreRun(std::optional<size_t> lostAfterSearch, Fault fault = Fault::Lost) {
        CardLink link(bench.reader);
        WorkObserver quiet;
        const std::vector<size_t> sectors{1, 2};
        const CardSearch search = SearchCard(link, {{kFactory, kOther}, sectors, true}, quiet);
        searchRequests = bench.line.Sent().size();
        if (lostAfterSearch)
            bench.line.SetFault(searchRequests + *lostAfterSearch, fault);
        card::CardImage file = card::CardImage::FromRaw(bench.card.GetMemory());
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

TEST(Restore, SaysOfEverySectorWhatBecameOfItWhicheverReplyIsLostOrLate) {
    const RestoreRun clean(std::nullopt);
    ASSERT_FALSE(clean.stopped) << clean.stopped->message.toStdString();
    EXPECT_EQ(clean.report.verified, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(clean.bench.line.Sent().size(), clean.searchRequests + 5);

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
    for (const Fault fault : {Fault::Lost, Fault::Late})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at reply " << c.lost);
            const RestoreRun run(c.lost, fault);
            ASSERT_TRUE(run.stopped);
            EXPECT_EQ(run.stopped->code, c.code) << run.stopped->message.toStdString();
            EXPECT_EQ(run.report.written, c.written);
            EXPECT_EQ(run.report.verified, c.verified);
            EXPECT_EQ(run.report.notVerified, c.notVerified);
            EXPECT_EQ(run.report.possiblyWritten, c.possiblyWritten);
            EXPECT_EQ(run.report.notReached, c.notReached);
            EXPECT_EQ(run.bench.line.Sent().size(), run.searchRequests + c.lost + 1) << "a request after the loss";
        }
}
