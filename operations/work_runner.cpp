#include "operations/work_runner.h"

#include "reader/failure.h"

#include <exception>

namespace cardrw {

namespace {
// Hands every report to the runner's thread, where its signal is emitted; a report may arrive after
// the observer is gone, so it holds only the runner.
class SignalObserver : public WorkObserver {
public:
    explicit SignalObserver(WorkRunner& runner) : runner_(runner) {}
    void Progress(size_t step, size_t steps, size_t requests) override {
        Post([runner = &runner_, step, steps, requests] { emit runner->progress(step, steps, requests); });
    }
    void ProgressEnded() override {
        Post([runner = &runner_] { emit runner->progressEnded(); });
    }
    void ReaderSilent(int polls) override {
        Post([runner = &runner_, polls] { emit runner->readerSilent(polls); });
    }
    void ReaderAnswersAgain() override {
        Post([runner = &runner_] { emit runner->readerAnswersAgain(); });
    }
    void Notice(const QString& text) override {
        Post([runner = &runner_, text] { emit runner->notice(text); });
    }

private:
    template <typename Report> void Post(Report report) {
        QMetaObject::invokeMethod(&runner_, std::move(report), Qt::QueuedConnection);
    }
    WorkRunner& runner_;
};
} // namespace

WorkRunner::WorkRunner(LineMaker makeLine, int waitMs, QObject* parent)
    : QObject(parent), makeLine_(std::move(makeLine)), waitMs_(waitMs) {}

WorkRunner::~WorkRunner() {
    Cancel();
    if (thread_)
        thread_->wait();
}

bool WorkRunner::Start(Work work) {
    if (running_)
        return false;
    if (thread_)
        thread_->wait(); // it has reported its end and is returning
    running_ = true;
    cancelled_ = false;
    thread_.reset(QThread::create([this, work = std::move(work)] { Run(work); }));
    thread_->start();
    return true;
}

void WorkRunner::Run(const Work& work) {
    Outcome code = Outcome::Ok;
    QString message;
    try {
        const std::unique_ptr<Line> line = makeLine_([this] { return cancelled_.load(); });
        Reader reader(*line, waitMs_);
        SignalObserver observer(*this);
        work(reader, observer);
        reader.Settle();
    } catch (const Failure& failure) {
        code = failure.code;
        message = failure.message;
    } catch (const std::exception& e) {
        code = Outcome::ReaderFailure;
        message = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(
        this,
        [this, code, message] {
            running_ = false;
            emit finished(code, message);
        },
        Qt::QueuedConnection);
}

} // namespace cardrw
