#pragma once

#include "card/card_image.h"
#include "operations/field_poll.h"
#include "operations/issuance_engine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardrw::station {

class ReaderSession;

// One issuance job at the desk, without widgets: started, paused, resumed and stopped, its cards
// handled one at a time on the reader session's thread, and what the run says passed back to this
// object's thread as signals. The job is a list's (each record to a card of its own) or a same-image
// job (one card image to every card).
class IssuanceRun : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,     // no job; a new one may start
        Running,  // cards are being issued
        Pausing,  // the card in hand is finished, then the run pauses
        Paused,   // the job stays; Resume goes on with it
        Stopping, // the card in hand is finished, then the job ends
    };
    // How a run ended.
    enum class End {
        AllIssued, // every record of the list is issued: the job is done
        Paused,
        Stopped, // asked to, or interrupted (the port closed: the message says so)
        Failed,  // the journal, the list or the reader: the message says why
    };

    // A checked job and how its cards are issued.
    struct Job {
        std::shared_ptr<const issuance::IssuanceFile> file; // a list's job, or
        std::shared_ptr<const card::CardImage> image;       // a same-image job
        IssuanceSettings settings;
        std::string journalPath;
        int pollMs = kDefaultPollMs;
        // A same-image job's keys, tried on each card after the image's own: asked at each start
        // and resume, so that a key profile saved during a pause is tried too.
        std::function<std::vector<Key>()> keys = {};
    };

    // The cards presented since Start, as the run reported them, and the records it said are left.
    struct Counts {
        size_t presented = 0;
        size_t issued = 0;    // written and verified
        size_t notIssued = 0; // failed, in doubt or refused: told by three beeps
        size_t left = 0;      // records of the list not issued yet; none in a same-image job
    };

    explicit IssuanceRun(ReaderSession& session, QObject* parent = nullptr);

    // Whether the reader is free for a run: the port open and no other card work under way.
    bool ReaderFree() const;
    // Starts the job from Idle, its counts from nothing; false, and nothing starts, when not Idle or
    // the reader is not free.
    bool Start(Job job);
    // Goes on with the paused job; false when none is paused or the reader is not free.
    bool Resume();
    // Pauses, or ends the job, once the card in hand is finished; a paused job ends at once.
    void Pause();
    void Stop();
    // Forgets the counts and the last card of the job before: a new list is a new job.
    void Forget();

    State CurrentState() const { return state_; }
    // From Start to the end of the job, a pause included; nothing at Idle.
    const Job* CurrentJob() const { return job_ ? &*job_ : nullptr; }
    const Counts& CurrentCounts() const { return counts_; }
    // From the first card's outcome to the last's: a card in the field at Start is handled at once,
    // and the time before it says nothing of the desk's pace. Nothing before two cards.
    std::optional<double> CardsPerMinute() const;
    const std::optional<CardReport>& LastReport() const { return lastReport_; }
    // Why the last run failed, until the next Start; empty when it did not.
    const QString& LastFailure() const { return failure_; }

    // Asks the operator, on this object's thread while the run waits, whether a card that holds
    // other jobs' records is written over them: true for Write. Without it nothing is written so.
    std::function<bool(const QString& question)> askOverwrite;

signals:
    void stateChanged(State state);
    // The run's journal is open: the records left and the one the next card takes.
    void opened(size_t rowsLeft, const std::optional<QString>& next);
    // A card was handled and its outcome journalled.
    void cardDone(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next);
    // The run ended; the state says what is left of the job (Paused, or Idle).
    void ended(End end, const QString& message);
    // What a receiver of the signals above threw, for whoever shows the run's problems.
    void problem(const QString& text);

private:
    // The run's events are handled here, on this object's thread: whatever their receivers throw
    // is told by `problem`, never passed to Qt's event loop.
    void Handle(const std::function<void()>& handler);
    bool Run();
    void Opened(size_t rowsLeft, const std::optional<QString>& next);
    void CardReported(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next);
    void Finished(Outcome code, const QString& message);
    bool AnswerOverwrite(const Uid& card, const std::vector<issuance::AttemptRow>& held);
    void SetState(State state);
    // The time this job has run, pauses left out.
    qint64 RunningMs() const;

    ReaderSession& session_;
    State state_ = State::Idle;
    std::optional<Job> job_;
    Counts counts_;
    std::optional<CardReport> lastReport_;
    QString failure_;
    qint64 runningMs_ = 0; // of this job's runs before the current one
    QElapsedTimer running_;
    qint64 firstCardMs_ = 0; // the running time at the first card's outcome and at the last's
    qint64 lastCardMs_ = 0;
};

} // namespace cardrw::station
