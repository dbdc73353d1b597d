#pragma once

#include "operations/work_observer.h"
#include "reader/line.h"
#include "reader/reader.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace cardrw {

// Runs card work on a thread of its own, so that a window stays responsive. The line is made and
// used on that thread; every signal, the work's reports and its end, is emitted on the runner's own
// thread (the window's); Cancel() stops the work at its next pause between requests (an outstanding reply is
// still awaited). An exception never leaves the work: it ends it, and `finished` says why.
class WorkRunner : public QObject {
    Q_OBJECT
public:
    // Makes the line on the work's thread; `cancelled` says when the work is to stop. Throws
    // Failure (a port that does not open: Outcome::PortFailed) when there is no line.
    using LineMaker = std::function<std::unique_ptr<Line>(std::function<bool()> cancelled)>;
    // The work itself, on the work's thread. What it finds it keeps where its caller reads it after
    // `finished`.
    using Work = std::function<void(Reader& reader, WorkObserver& observer)>;

    WorkRunner(LineMaker makeLine, int waitMs, QObject* parent = nullptr);
    // Cancels the work and waits for it to end.
    ~WorkRunner() override;

    // False, and nothing starts, while earlier work still runs.
    bool Start(Work work);
    void Cancel() { cancelled_ = true; }
    // From Start() until `finished` is emitted.
    bool Running() const { return running_; }

signals:
    void progress(qulonglong step, qulonglong steps, qulonglong requests);
    void progressEnded();
    void readerSilent(int polls);
    void readerAnswersAgain();
    // A remark on one part of the work ("sector 3: written, not verified: ...").
    void notice(const QString& text);
    // `code` is Outcome::Ok when the work ran to its end, or the Failure that ended it, with its message.
    void finished(cardrw::Outcome code, const QString& message);

private:
    void Run(const Work& work);

    LineMaker makeLine_;
    int waitMs_;
    std::atomic<bool> cancelled_{false};
    bool running_ = false;
    std::unique_ptr<QThread> thread_;
};

} // namespace cardrw
