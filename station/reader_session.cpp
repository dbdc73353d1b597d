#include "station/reader_session.h"

#include "protocol/hex_codec.h"
#include "reader/failure.h"
#include "reader/pcsc_reader_line.h"

#include <QCoreApplication>

#include <chrono>

namespace cardrw::station {

ReaderSession::ReaderSession(QObject* parent) : QObject(parent) {}

ReaderSession::~ReaderSession() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    runner_.reset(); // cancels and waits for the session's thread
}

void ReaderSession::Open(const LineSettings& settings, int waitMs, const QString& pcscProfile) {
    makeLine_ = [this, settings, pcscProfile](std::function<bool()> cancelled) -> std::unique_ptr<Line> {
        try {
            return OpenLine(settings, pcscProfile, [this, cancelled] { return cancelled() || jobCancelled_.load(); });
        } catch (Failure& failure) {
            // A sentence of its own in the window's status line, the hint on its own line after it.
            QString& message = failure.message;
            message[0] = message[0].toUpper();
            const qsizetype end = message.indexOf(QLatin1Char('\n'));
            message.insert(end < 0 ? message.size() : end, QCoreApplication::translate("cardrw", "."));
            throw;
        }
    };
    Start(waitMs);
}

std::unique_ptr<Line> ReaderSession::OpenLine(const LineSettings& settings, const QString& pcscProfile,
                                              const std::function<bool()>& cancelled) {
    const auto log = [this](const QString& text) { PostLog(text); };
    if (const std::optional<std::string> reader = PcscReaderOfPort(settings.port.toStdString())) {
        const ReaderProfile* profile = ChosenProfile(*reader, pcscProfile.toStdString());
        if (!profile) // the bar offers only the profiles there are
            throw Failure{Outcome::BadArgument, tr("there is no reader profile %1").arg(pcscProfile)};
        return OpenPcscReaderLine(*reader, *profile, log, cancelled);
    }
    auto line = std::make_unique<SerialLine>(log, cancelled);
    line->Open(settings);
    return line;
}

void ReaderSession::OpenWith(std::function<std::unique_ptr<Line>(std::function<bool()>)> makeLine, int waitMs) {
    makeLine_ = [this, makeLine = std::move(makeLine)](std::function<bool()> cancelled) {
        return makeLine([this, cancelled] { return cancelled() || jobCancelled_.load(); });
    };
    Start(waitMs);
}

void ReaderSession::Start(int waitMs) {
    if (open_)
        return;
    {
        const std::lock_guard lock(mutex_);
        closing_ = false;
        job_.reset();
    }
    jobCancelled_ = false;
    runner_ = std::make_unique<WorkRunner>(makeLine_, waitMs);
    connect(runner_.get(), &WorkRunner::progress, this, &ReaderSession::progress);
    connect(runner_.get(), &WorkRunner::progressEnded, this, &ReaderSession::progressEnded);
    connect(runner_.get(), &WorkRunner::notice, this, &ReaderSession::notice);
    connect(runner_.get(), &WorkRunner::readerSilent, this,
            [this] { emit fieldChanged(FieldState::Kind::Unclear, QString(), false); });
    connect(runner_.get(), &WorkRunner::finished, this, [this](Outcome code, const QString& message) {
        open_ = false;
        const JobDone done = std::exchange(done_, nullptr);
        emit closed(code, message);
        // The port went while a job ran: the job ends with it, and its report comes last, so that
        // what it did to the card is what stays on screen.
        if (done)
            done(code == Outcome::Ok ? Outcome::Interrupted : code,
                 code == Outcome::Ok ? tr("the port was closed") : message);
    });
    open_ = true;
    runner_->Start([this](Reader& reader, WorkObserver& observer) { Loop(reader, observer); });
}

void ReaderSession::Close() {
    if (!runner_)
        return;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    jobCancelled_ = true;
    runner_->Cancel();
    wake_.notify_all();
}

bool ReaderSession::Run(Job job, JobDone done) {
    if (!open_ || done_)
        return false;
    done_ = std::move(done);
    jobCancelled_ = false;
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
    }
    wake_.notify_all();
    return true;
}

void ReaderSession::Loop(Reader& reader, WorkObserver& observer) {
    lastField_.reset(); // the bar begins again at "looking": the first poll is told, whatever it finds
    QMetaObject::invokeMethod(
        this, [this] { emit opened(QString()); }, Qt::QueuedConnection);
    while (const std::optional<Job> job = WatchUntilAsked(reader, observer))
        RunJob(*job, reader, observer);
}

std::optional<ReaderSession::Job> ReaderSession::WatchUntilAsked(Reader& reader, WorkObserver& observer) {
    // Paced as every run watches the field, except that a job or the session's end wakes the wait
    // at once; after a job the field is looked at again at once.
    FieldWatch idle(
        [this, &reader]() -> std::optional<FieldState> {
            if (Asked())
                return std::nullopt;
            return PollQuietly(reader);
        },
        [this](int ms) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return closing_ || job_.has_value(); });
        },
        kPollIntervalMs, observer);
    while (const std::optional<FieldState> seen = idle.Look())
        Show(*seen);
    const std::lock_guard lock(mutex_);
    if (closing_)
        return std::nullopt;
    return std::exchange(job_, std::nullopt);
}

bool ReaderSession::Asked() {
    const std::lock_guard lock(mutex_);
    return closing_ || job_.has_value();
}

void ReaderSession::RunJob(const Job& job, Reader& reader, WorkObserver& observer) {
    reader.Unpin();
    lastField_.reset(); // the card may be another one afterwards: the next poll says so
    Outcome code = Outcome::Ok;
    QString message;
    try {
        job(reader, observer);
        reader.Settle();
    } catch (const Failure& failure) {
        if (failure.code == Outcome::PortFailed) {
            // The session ends with the port; `finished` ends the job with it.
            throw;
        }
        code = failure.code;
        message = failure.message;
    } catch (const std::exception& e) {
        code = Outcome::ReaderFailure;
        message = QString::fromUtf8(e.what());
    }
    jobCancelled_ = false;
    QMetaObject::invokeMethod(
        this,
        [this, code, message] {
            if (const JobDone done = std::exchange(done_, nullptr))
                done(code, message);
        },
        Qt::QueuedConnection);
}

FieldState ReaderSession::PollQuietly(Reader& reader) {
    logging_ = false; // a few polls a second would bury the traffic that matters
    FieldState seen;
    try {
        seen = PollField(reader);
    } catch (...) {
        logging_ = true;
        throw;
    }
    logging_ = true;
    return seen;
}

void ReaderSession::Show(const FieldState& seen) {
    const bool changed = !lastField_ || lastField_->kind != seen.kind || lastField_->uid != seen.uid ||
                         lastField_->answered != seen.answered;
    lastField_ = seen;
    // A poll with no answer says nothing of the field: the silent-reader warning speaks for it.
    if (!changed || !seen.answered)
        return;
    const QString uid = seen.kind == FieldState::Kind::Card
                            ? QString::fromStdU16String(BytesToHexText(seen.uid)).remove(' ')
                            : QString();
    QMetaObject::invokeMethod(
        this, [this, kind = seen.kind, uid] { emit fieldChanged(kind, uid, true); }, Qt::QueuedConnection);
}

void ReaderSession::PostLog(const QString& line) {
    if (!logging_)
        return;
    QMetaObject::invokeMethod(
        this, [this, line] { emit logLine(line); }, Qt::QueuedConnection);
}

} // namespace cardrw::station
