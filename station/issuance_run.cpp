#include "station/issuance_run.h"

#include "issuance/card_values.h"
#include "issuance/journal.h"
#include "operations/card_report_text.h"
#include "operations/issue_run.h"
#include "reader/failure.h"
#include "station/guarded.h"
#include "station/overwrite_question.h"
#include "station/reader_session.h"

namespace cardrw::station {

using namespace cardrw::issuance;

IssuanceRun::IssuanceRun(ReaderSession& session, QObject* parent) : QObject(parent), session_(session) {
    Journal::LoadDriverHere(); // the runs open the journal on the session's thread
}

bool IssuanceRun::ReaderFree() const {
    return session_.IsOpen() && !session_.Busy();
}

bool IssuanceRun::Start(Job job) {
    if (state_ != State::Idle)
        return false;
    job_ = std::move(job);
    Forget();
    failure_.clear();
    if (Run())
        return true;
    job_.reset();
    return false;
}

bool IssuanceRun::Resume() {
    return state_ == State::Paused && Run();
}

void IssuanceRun::Pause() {
    if (state_ != State::Running)
        return;
    session_.CancelJob();
    SetState(State::Pausing);
}

void IssuanceRun::Stop() {
    if (state_ == State::Paused) {
        job_.reset();
        SetState(State::Idle);
        return;
    }
    if (state_ != State::Running && state_ != State::Pausing)
        return;
    session_.CancelJob();
    SetState(State::Stopping);
}

void IssuanceRun::Forget() {
    counts_ = {};
    lastReport_.reset();
    runningMs_ = 0;
    firstCardMs_ = lastCardMs_ = 0;
}

std::optional<double> IssuanceRun::CardsPerMinute() const {
    const qint64 span = lastCardMs_ - firstCardMs_;
    if (counts_.presented < 2 || span <= 0)
        return std::nullopt;
    return static_cast<double>(counts_.presented - 1) * 60000.0 / static_cast<double>(span);
}

bool IssuanceRun::Run() {
    // Events come on the reader's thread; this object takes them on its own.
    const IssueRunEvents events{
        [this](size_t rowsLeft, const std::optional<QString>& next) {
            QMetaObject::invokeMethod(
                this, [this, rowsLeft, next] { Handle([&] { Opened(rowsLeft, next); }); }, Qt::QueuedConnection);
        },
        [this](const CardReport& report, size_t rowsLeft, const std::optional<QString>& next) {
            QMetaObject::invokeMethod(
                this, [this, report, rowsLeft, next] { Handle([&] { CardReported(report, rowsLeft, next); }); },
                Qt::QueuedConnection);
        }};
    // The run waits on the reader's thread while the operator is asked on this one.
    const OverwriteOtherJobs overwrite = AskedOnThreadOf(
        this, [this](const Uid& card, const std::vector<AttemptRow>& held) { return AnswerOverwrite(card, held); },
        [session = &session_] { return session->JobCancelled(); });
    const bool createFolder = job_->journalPath == Journal::DefaultPath();
    const JournalPlace place{job_->journalPath, createFolder ? Journal::Folder::Create : Journal::Folder::MustExist};
    ReaderSession::Job work;
    if (job_->image) {
        SameCardSettings settings;
        settings.job = job_->settings.job;
        settings.port = job_->settings.port;
        settings.operatorName = job_->settings.operatorName;
        settings.pollMs = job_->pollMs;
        settings.overwriteOtherJobs = overwrite;
        if (job_->keys)
            settings.keys = job_->keys();
        work = [place, image = job_->image, settings, events](Reader& reader, WorkObserver& observer) {
            RunSameImage(place, reader, observer, *image, settings, events);
        };
    } else {
        IssuanceSettings settings = job_->settings;
        settings.overwriteOtherJobs = overwrite;
        work = [place, file = job_->file, settings, pollMs = job_->pollMs, events](Reader& reader,
                                                                                   WorkObserver& observer) {
            RunIssue(place, reader, observer, {*file, settings, pollMs}, events);
        };
    }
    if (!session_.Run(work, [this](Outcome code, const QString& message) { Handle([&] { Finished(code, message); }); }))
        return false;
    running_.start();
    SetState(State::Running);
    return true;
}

void IssuanceRun::Opened(size_t rowsLeft, const std::optional<QString>& next) {
    counts_.left = rowsLeft;
    emit opened(rowsLeft, next);
}

void IssuanceRun::CardReported(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next) {
    lastReport_ = report;
    lastCardMs_ = RunningMs();
    if (counts_.presented++ == 0)
        firstCardMs_ = lastCardMs_;
    if (report.result == AttemptResult::Issued)
        ++counts_.issued;
    else if (CardFailed(report))
        ++counts_.notIssued;
    counts_.left = rowsLeft;
    // The field watch does not poll while a run has the reader: the run's cards are the field's.
    session_.ShowJobCard(issuance::CardText(report.uid));
    emit cardDone(report, rowsLeft, next);
}

void IssuanceRun::Finished(Outcome code, const QString& message) {
    runningMs_ += running_.elapsed();
    End end = End::Failed;
    if (code == Outcome::Ok && counts_.left == 0 && job_->file)
        end = End::AllIssued;
    else if (code == Outcome::Ok && state_ == State::Pausing)
        end = End::Paused;
    else if (code == Outcome::Ok || code == Outcome::Interrupted)
        end = End::Stopped;
    else
        failure_ = message;
    if (end != End::Paused)
        job_.reset();
    SetState(end == End::Paused ? State::Paused : State::Idle);
    emit ended(end, code == Outcome::Ok ? QString() : message);
}

bool IssuanceRun::AnswerOverwrite(const Uid& card, const std::vector<AttemptRow>& held) {
    // A run asked to pause or stop meanwhile writes nothing more the operator did not see asked.
    if (state_ != State::Running || !askOverwrite)
        return false;
    const bool write = askOverwrite(OverwriteQuestion(card, held));
    return write && state_ == State::Running;
}

void IssuanceRun::Handle(const std::function<void()>& handler) {
    Guarded(handler, [this](const QString& text) { emit problem(text); });
}

void IssuanceRun::SetState(State state) {
    state_ = state;
    emit stateChanged(state);
}

qint64 IssuanceRun::RunningMs() const {
    const bool running = state_ == State::Running || state_ == State::Pausing || state_ == State::Stopping;
    return runningMs_ + (running ? running_.elapsed() : 0);
}

} // namespace cardrw::station
