// Card work run off the calling thread, over the serial line and over PC/SC: reports and the end
// arrive on the caller's thread, cancelling stops the work between requests, and a reader lost
// midway ends the work with its reason.
#include "line_bench.h"
#include "operations/card_walk.h"
#include "operations/work_runner.h"
#include "reader/scripted_line.h"
#include "reader/serial_line.h"
#include "sim/sim_reader.h"
#include "sim_fixture.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace cardrw;
using bench::LineKind;

namespace {
constexpr int kDeadlineMs = 30000;
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kUnknown{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct Card {
    sim::VirtualCard card;
    sim::SimReader reader{card};
};

// Makes the line on the work's thread: a bench of `kind` over `card`, cancelled as the runner
// says, set up by `arrange` there.
WorkRunner::LineMaker BenchOver(LineKind kind, sim::VirtualCard& card,
                                std::function<void(bench::LineBench&)> arrange = {}) {
    return [kind, &card, arrange](std::function<bool()> cancelled) -> std::unique_ptr<Line> {
        auto lines = std::make_unique<bench::LineBench>(kind, card);
        lines->CancelWhen(std::move(cancelled));
        if (arrange)
            arrange(*lines);
        return std::make_unique<bench::OwnedBenchLine>(std::move(lines));
    };
}

class WorkRunnerOverLines : public ::testing::TestWithParam<LineKind> {};

WorkRunner::Work SearchInto(CardSearch& result) {
    return [&result](Reader& reader, WorkObserver& observer) {
        CardLink link(reader);
        result = SearchCard(link, {{kUnknown, kFactory}, {0, 1, 2, 3}, true}, observer);
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Lines, WorkRunnerOverLines, ::testing::Values(LineKind::Serial, LineKind::Pcsc),
                         bench::LineKindNamed());

TEST_P(WorkRunnerOverLines, RunsOffTheCallersThreadAndReportsOnIt) {
    Card card;
    std::atomic<QThread*> lineThread{nullptr};
    std::atomic<QThread*> progressThread{nullptr};
    WorkRunner runner(
        BenchOver(GetParam(), card.card, [&](bench::LineBench&) { lineThread = QThread::currentThread(); }), 100);
    QObject::connect(&runner, &WorkRunner::progress, &runner, [&] { progressThread = QThread::currentThread(); });
    QSignalSpy progress(&runner, &WorkRunner::progress);
    QSignalSpy finished(&runner, &WorkRunner::finished);
    CardSearch search;
    ASSERT_TRUE(runner.Start(SearchInto(search)));
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::Ok);
    EXPECT_NE(lineThread.load(), QThread::currentThread());
    EXPECT_EQ(progressThread.load(), QThread::currentThread());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_FALSE(search.stopped);
    EXPECT_EQ(search.keys[3].b, kFactory);
}

TEST_P(WorkRunnerOverLines, CancelStopsTheWorkBetweenRequests) {
    Card card;
    QSemaphore reached, resume;
    std::atomic<size_t> requests{0};
    WorkRunner runner(BenchOver(GetParam(), card.card,
                                [&](bench::LineBench& lines) {
                                    lines.BeforeEachRequest([&](size_t, std::span<const uint8_t>) {
                                        if (++requests == 3) { // the test cancels while this reply is outstanding
                                            reached.release();
                                            resume.acquire();
                                        }
                                    });
                                }),
                      100);
    // Frees the work on any way out of the test, before the runner waits for it.
    const std::unique_ptr<QSemaphore, void (*)(QSemaphore*)> freeWork(&resume, [](QSemaphore* s) { s->release(); });
    QSignalSpy finished(&runner, &WorkRunner::finished);
    CardSearch search;
    ASSERT_TRUE(runner.Start(SearchInto(search)));
    ASSERT_TRUE(reached.tryAcquire(1, kDeadlineMs));
    EXPECT_FALSE(runner.Start(SearchInto(search))) << "a second piece of work started beside the first";
    runner.Cancel();
    resume.release();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(requests.load(), 3u) << "a request went out after the work was cancelled";
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::Interrupted);
}

// The reader goes midway (the serial port lost, the PC/SC reader unplugged): the work stops there
// as at a lost port, with the reader's own words.
TEST_P(WorkRunnerOverLines, AReaderLostMidwayEndsTheWorkAsALostPort) {
    Card card;
    WorkRunner runner(BenchOver(GetParam(), card.card, [](bench::LineBench& lines) { lines.LosePort(3); }), 100);
    QSignalSpy finished(&runner, &WorkRunner::finished);
    CardSearch search;
    ASSERT_TRUE(runner.Start(SearchInto(search)));
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    ASSERT_TRUE(search.stopped);
    EXPECT_EQ(search.stopped->code, Outcome::PortFailed);
    const QString why = search.stopped->message;
    EXPECT_TRUE(GetParam() == LineKind::Serial ? why.contains("port was lost") : why.contains("is gone"))
        << why.toStdString();
}

TEST(WorkRunner, ALineThatCannotOpenEndsTheWorkWithItsReason) {
    WorkRunner runner(
        [](std::function<bool()>) -> std::unique_ptr<Line> {
            throw Failure{Outcome::PortFailed, "the port /dev/ttyUSB9 could not be opened"};
        },
        100);
    QSignalSpy finished(&runner, &WorkRunner::finished);
    bool ran = false;
    ASSERT_TRUE(runner.Start([&](Reader&, WorkObserver&) { ran = true; }));
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::PortFailed);
    EXPECT_EQ(finished.at(0).at(1).toString(), "the port /dev/ttyUSB9 could not be opened");
    EXPECT_FALSE(ran);
}

// The serial line is made, used and closed on the work's thread, against the simulator on a real
// pseudo-terminal.
TEST(WorkRunner, SearchesACardOverTheSerialLineOnItsOwnThread) {
    Sim sim;
    ASSERT_FALSE(sim.path.isEmpty());
    WorkRunner runner(
        [&](std::function<bool()> cancelled) {
            auto line = std::make_unique<SerialLine>(nullptr, std::move(cancelled));
            LineSettings settings;
            settings.port = sim.path;
            line->Open(settings);
            return line;
        },
        2000);
    QSignalSpy finished(&runner, &WorkRunner::finished);
    CardSearch search;
    ASSERT_TRUE(runner.Start(SearchInto(search)));
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::Ok) << finished.at(0).at(1).toString().toStdString();
    ASSERT_FALSE(search.stopped) << search.stopped->message.toStdString();
    EXPECT_EQ(search.keys[3].b, kFactory);
    EXPECT_EQ(search.image.uid, std::vector<uint8_t>({0x12, 0x34, 0x56, 0x78}));
}

TEST(WorkRunner, APortThatDoesNotOpenEndsTheWork) {
    WorkRunner runner(
        [](std::function<bool()> cancelled) {
            auto line = std::make_unique<SerialLine>(nullptr, std::move(cancelled));
            LineSettings settings;
            settings.port = "/nonexistent/ttyUSB0";
            line->Open(settings);
            return line;
        },
        2000);
    QSignalSpy finished(&runner, &WorkRunner::finished);
    ASSERT_TRUE(runner.Start([](Reader&, WorkObserver&) {}));
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::PortFailed);
    EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
}
