// Card work run off the calling thread: reports and the end arrive on the caller's thread, and
// cancelling stops the work between requests.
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

namespace {
constexpr int kDeadlineMs = 30000;
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kUnknown{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct Card {
    sim::VirtualCard card;
    sim::SimReader reader{card};
};

WorkRunner::Work SearchInto(CardSearch& result) {
    return [&result](Reader& reader, WorkObserver& observer) {
        CardLink link(reader);
        result = SearchCard(link, {{kUnknown, kFactory}, {0, 1, 2, 3}, true}, observer);
    };
}
} // namespace

TEST(WorkRunner, RunsOffTheCallersThreadAndReportsOnIt) {
    Card card;
    std::atomic<QThread*> lineThread{nullptr};
    std::atomic<QThread*> progressThread{nullptr};
    WorkRunner runner(
        [&](std::function<bool()> cancelled) {
            lineThread = QThread::currentThread();
            auto line =
                std::make_unique<ScriptedLine>([&](std::span<const uint8_t> f) { return card.reader.Answer(f); });
            line->CancelWhen(std::move(cancelled));
            return line;
        },
        100);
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

TEST(WorkRunner, CancelStopsTheWorkBetweenRequests) {
    Card card;
    QSemaphore reached, resume;
    std::atomic<size_t> requests{0};
    WorkRunner runner(
        [&](std::function<bool()> cancelled) {
            auto line = std::make_unique<ScriptedLine>([&](std::span<const uint8_t> f) {
                if (++requests == 3) { // the test cancels while this reply is outstanding
                    reached.release();
                    resume.acquire();
                }
                return card.reader.Answer(f);
            });
            line->CancelWhen(std::move(cancelled));
            return line;
        },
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
