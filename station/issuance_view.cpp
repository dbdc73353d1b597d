#include "station/issuance_view.h"

#include "station/file_dialogs.h"
#include "station/guarded.h"
#include "station/job_check.h"
#include "station/journal_table.h"
#include "station/outcome_panel.h"
#include "station/overwrite_question.h"
#include "station/reader_session.h"
#include "station/record_panel.h"
#include "station/record_table_model.h"
#include "station/rule_refusals.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace cardrw::station {

using namespace cardrw::issuance;

IssuanceView::IssuanceView(ReaderSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    run_ = new IssuanceRun(session_, this);
    // Another desk, cardrw-cli or a release commits to the journal while this page is paused or
    // stopped too: the table watches for it.
    table_ = new JournalTable(this);
    BuildLayout();
    ConnectForm();
    ConnectTable();
    ConnectRun();
    connect(&session_, &ReaderSession::opened, this, &IssuanceView::ReaderChanged);
    connect(&session_, &ReaderSession::closed, this, &IssuanceView::ReaderChanged);
    UpdateControls();
    SetStatus(tr("Choose a list of records and a job name, check the list, then start."));
}

IssuanceView::~IssuanceView() = default;

void IssuanceView::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    form_ = new JobForm(this);
    layout->addWidget(form_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    outcome_ = new OutcomePanel(this);
    splitter->addWidget(outcome_);
    panel_ = new RecordPanel(table_->Records(), this);
    splitter->addWidget(panel_);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setAccessibleDescription(tr("Result of the last issuance action"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2);
    layout->addWidget(status_);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, panel_, &RecordPanel::FocusSearch);
}

void IssuanceView::ConnectForm() {
    connect(form_, &JobForm::modeChanged, this, &IssuanceView::ModeChanged);
    connect(form_, &JobForm::browseClicked, this,
            [this](QLineEdit* field, const QString& title, const QString& filter, bool save) {
                Guarded([&] { ChooseInto(field, title, filter, save); });
            });
    connect(form_, &JobForm::checkClicked, this, [this] { Guarded([this] { CheckList(); }); });
    connect(form_, &JobForm::startClicked, this, [this] { Guarded([this] { Start(); }); });
    connect(form_, &JobForm::pauseClicked, this, [this] { Guarded([this] { Pause(); }); });
    connect(form_, &JobForm::stopClicked, this, [this] { Guarded([this] { Stop(); }); });
}

void IssuanceView::ConnectTable() {
    // Told from the table's watch, which tells what its receivers throw.
    connect(table_, &JournalTable::committedElsewhere, this, &IssuanceView::JournalCommitted);
    connect(table_, &JournalTable::failed, this, [this](const QString& text) { SetStatus(text, true); });
    connect(panel_, &RecordPanel::selectionChanged, this, &IssuanceView::UpdateControls);
    connect(panel_, &RecordPanel::reissueClicked, this,
            [this] { Guarded([this] { AskAndAmend(Amendment::Reissue); }); });
    connect(panel_, &RecordPanel::releaseClicked, this,
            [this] { Guarded([this] { AskAndAmend(Amendment::Release); }); });
    connect(panel_, &RecordPanel::exportClicked, this, [this] { Guarded([this] { AskAndExport(false); }); });
    connect(panel_, &RecordPanel::auditClicked, this, [this] { Guarded([this] { AskAndExport(true); }); });
}

void IssuanceView::ConnectRun() {
    connect(run_, &IssuanceRun::stateChanged, this, [this](State state) {
        UpdateControls();
        emit stateChanged(state);
    });
    // The run's events come through its own handler boundary, which tells what they throw.
    connect(run_, &IssuanceRun::opened, this, &IssuanceView::RunOpened);
    connect(run_, &IssuanceRun::cardDone, this, &IssuanceView::CardReported);
    connect(run_, &IssuanceRun::ended, this, &IssuanceView::RunEnded);
    connect(run_, &IssuanceRun::problem, this, [this](const QString& text) { SetStatus(text, true); });
    run_->askOverwrite = [this](const QString& question) {
        return confirmOverwrite ? confirmOverwrite(question) : AskOverwrite(this, question);
    };
}

QString IssuanceView::Choose(const QString& title, const QString& filter, bool save) {
    if (choosePath)
        return choosePath(title, filter, save);
    return save ? ChooseFileToSave(this, title, QString(), filter, false)
                : ChooseFileToOpen(this, title, QString(), filter);
}

void IssuanceView::ChooseInto(QLineEdit* field, const QString& title, const QString& filter, bool save) {
    const QString path = Choose(title, filter, save);
    if (!path.isEmpty())
        field->setText(path);
}

void IssuanceView::Guarded(const std::function<void()>& action) {
    station::Guarded(action, [this](const QString& error) { SetStatus(error, true); });
}

void IssuanceView::ReaderChanged() {
    UpdateControls();
}

void IssuanceView::SetJournalWatchInterval(int ms) {
    table_->SetWatchInterval(ms);
}

void IssuanceView::UpdateControls() {
    form_->Enable(run_->CurrentState(), run_->ReaderFree());
    panel_->Enable(CurrentMode() == Mode::Records);
}

void IssuanceView::ModeChanged() {
    // What was checked for the other kind of job no longer stands.
    file_.reset();
    image_.reset();
    table_->Close();
    outcome_->ShowProblems({});
    outcome_->ForgetOutcome();
    outcome_->ShowCounts(QString());
    SetStatus(CurrentMode() == Mode::Records
                  ? tr("Choose a list of records and a job name, check the list, then start.")
                  : tr("Choose the card image and a job name, check the image, then start."));
    UpdateControls();
}

void IssuanceView::SetMode(Mode mode) {
    form_->SetMode(mode);
}

IssuanceView::Mode IssuanceView::CurrentMode() const {
    return form_->CurrentMode();
}

RecordTableModel& IssuanceView::Records() {
    return table_->Records();
}

RecordFilter& IssuanceView::Filter() {
    return panel_->Filter();
}

QTableView& IssuanceView::RecordView() {
    return panel_->View();
}

QStandardItemModel& IssuanceView::Problems() {
    return outcome_->Problems();
}

void IssuanceView::SetStatus(const QString& text, bool error) {
    // The word says it is an error; the colour only repeats it.
    status_->setText(error ? tr("Error: %1").arg(text) : text);
    status_->setStyleSheet(error ? QStringLiteral("color: #a00000;") : QString());
}

QString IssuanceView::Status() const {
    return status_->text();
}

QString IssuanceView::NextText() const {
    return outcome_->NextText();
}

QString IssuanceView::OutcomeText() const {
    return outcome_->OutcomeText();
}

QString IssuanceView::CountsText() const {
    return outcome_->CountsText();
}

QString IssuanceView::JobText() const {
    return form_->JobName().text();
}

bool IssuanceView::CheckList() {
    // What was checked before, its outcome and its counts, no longer stand.
    ForgetOutcome();
    const bool accepted = CurrentMode() == Mode::SameImage ? CheckImage() : CheckRecords();
    UpdateCounts();
    if (accepted && EveryRecordIssued())
        SayDone();
    return accepted;
}

bool IssuanceView::CheckRecords() {
    image_.reset();
    const QString list = form_->ListPath().text().trimmed();
    if (list.isEmpty()) {
        SetStatus(tr("Choose the list of records first."), true);
        return false;
    }
    // The same list issues into the same job from the window and from cardrw-cli.
    form_->NameJobAfter(list);
    const CheckedList checked = CheckListFile(list, form_->LayoutPath().text().trimmed());
    outcome_->ShowProblems(checked.problems, checked.layoutName);
    file_ = checked.file;
    if (!file_) {
        // The table stays as it was, and follows the journal no longer: it is not this job's.
        table_->StopWatching();
        SetStatus(checked.said, true);
        return false;
    }
    form_->ShowLayoutSectors(checked.layoutSectors);
    const bool shown = OpenTable();
    SayChecked(checked.said, !shown);
    return true;
}

bool IssuanceView::CheckImage() {
    file_.reset();
    const QString path = form_->ImagePath().text().trimmed();
    if (path.isEmpty()) {
        SetStatus(tr("Choose the card image first."), true);
        return false;
    }
    form_->NameJobAfter(path);
    const CheckedImage checked = CheckImageFile(path);
    outcome_->ShowProblems(checked.problems);
    image_ = checked.image;
    if (!image_) {
        table_->StopWatching();
        SetStatus(checked.said, true);
        return false;
    }
    OpenTable();
    SayChecked(checked.said, false);
    return true;
}

void IssuanceView::SayChecked(const QString& said, bool sayNoJournalYet) {
    if (!table_->Problem().isEmpty())
        SetStatus(said + QStringLiteral(" ") + tr("The journal cannot be used: %1").arg(table_->Problem()), true);
    else if (sayNoJournalYet)
        SetStatus(said + QStringLiteral(" ") + tr("The journal has no attempts yet."));
    else
        SetStatus(said);
}

bool IssuanceView::OpenTable() {
    if (!file_ && !image_) {
        table_->Close();
        return false;
    }
    JournalTable::Subject subject{form_->JournalFile(), JobText(), std::nullopt};
    if (file_) {
        subject.records.emplace();
        for (const QString& record : file_->Records())
            subject.records->append(record);
    }
    if (!table_->Open(subject))
        return false;
    UpdateControls();
    return true;
}

void IssuanceView::RefreshTable() {
    const QString chosen = panel_->SelectedRecord();
    table_->Refresh();
    // Reading the table again unselects its rows: the operator's choice stays.
    panel_->Select(chosen);
    UpdateControls();
}

void IssuanceView::JournalCommitted() {
    const bool wasDone = EveryRecordIssued();
    RefreshTable();
    UpdateCounts();
    const State state = run_->CurrentState();
    if (wasDone || !EveryRecordIssued() || (state != State::Idle && state != State::Paused))
        return;
    // Another issuer took the last records: the paused job has nothing left to resume.
    run_->Stop();
    SayDone();
}

std::optional<IssuanceSettings> IssuanceView::SettingsFromFields() {
    IssuanceSettings settings;
    settings.job = JobText();
    if (const auto refused = JobNameRefusal(settings.job)) {
        SetStatus(*refused, true);
        return std::nullopt;
    }
    // A same-image job finds each card's keys itself.
    if (CurrentMode() == Mode::Records) {
        const auto key = ParseHexBytes(form_->KeyText().text().toStdString(), 6);
        if (!key) {
            SetStatus(tr("The key \"%1\" is not 12 hexadecimal digits.").arg(form_->KeyText().text()), true);
            return std::nullopt;
        }
        std::copy(key->begin(), key->end(), settings.key.begin());
    }
    settings.keyType = static_cast<cardrw::KeyType>(form_->KeyType().currentData().toInt());
    settings.sector = form_->Sector().value();
    if (form_->JournalFile().empty()) {
        SetStatus(tr("Choose the journal file."), true);
        return std::nullopt;
    }
    QLineEdit& who = form_->OperatorName();
    if (who.text().trimmed().isEmpty()) {
        // Asked once per job: the name stays in its field for the next run.
        const auto name = Ask(tr("Operator"), tr("Your name, journalled with every card of this job:"));
        if (!name || name->trimmed().isEmpty()) {
            SetStatus(tr("Nothing started: the job needs the operator's name."), true);
            return std::nullopt;
        }
        who.setText(name->trimmed());
    }
    settings.operatorName = who.text().trimmed();
    if (const auto refused = OperatorNameRefusal(settings.operatorName)) {
        SetStatus(*refused, true);
        return std::nullopt;
    }
    settings.port = portName_;
    return settings;
}

bool IssuanceView::Start() {
    if (CurrentState() == State::Paused)
        return Began(run_->Resume());
    if (CurrentState() != State::Idle)
        return false;
    if (!session_.IsOpen()) {
        SetStatus(tr("Open the reader's port first."), true);
        return false;
    }
    if (!CheckList())
        return false;
    const auto settings = SettingsFromFields();
    if (!settings)
        return false;
    ForgetOutcome();
    IssuanceRun::Job job{file_, image_, *settings, form_->JournalFile(), pollMs_};
    if (image_)
        job.keys = keysForSearch;
    return Began(run_->Start(std::move(job)));
}

bool IssuanceView::Began(bool started) {
    if (!started)
        SetStatus(tr("The reader is busy with other card work."), true);
    else if (image_)
        SetStatus(tr("Job \"%1\": present the cards one at a time; each gets the card image.").arg(JobText()));
    else
        SetStatus(tr("Issuing job \"%1\": present the cards one at a time.").arg(JobText()));
    return started;
}

void IssuanceView::RunOpened(size_t rowsLeft, const std::optional<QString>& next) {
    // Opened again now that the run's journal is made and up to date: an older journal was read
    // from a copy until it was migrated.
    OpenTable();
    ShowNext(rowsLeft, next);
    UpdateCounts();
}

void IssuanceView::CardReported(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next) {
    outcome_->ShowOutcome(report);
    ShowNext(rowsLeft, next);
    RefreshTable();
    UpdateCounts();
    emit cardDone();
}

void IssuanceView::ShowNext(size_t rowsLeft, const std::optional<QString>& next) {
    if (image_)
        outcome_->ShowNext(tr("Place the next card"));
    else if (next)
        outcome_->ShowNext(tr("Place the card for %1").arg(*next));
    else if (rowsLeft == 0)
        outcome_->ShowNext(tr("Every record of the job is issued."));
    else
        outcome_->ShowNext(tr("Records that wait for the cards that may hold them, or for a release: %n.", nullptr,
                              static_cast<int>(rowsLeft)));
}

void IssuanceView::UpdateCounts() {
    if (!file_ && !image_) {
        outcome_->ShowCounts(QString());
        return;
    }
    const int presented = static_cast<int>(run_->CurrentCounts().presented);
    const std::optional<double> perMinute = run_->CardsPerMinute();
    const QString rate = perMinute        ? tr("%1 cards a minute").arg(*perMinute, 0, 'f', 1)
                         : presented == 0 ? tr("no card yet")
                                          : tr("cards a minute from the second card on");
    // Counted from the table, that is from the journal: nothing issued where the journal is not read.
    const int issued = table_->Records().CountOf(RecordState::Issued);
    if (image_) {
        outcome_->ShowCounts(tr("%1 written and verified; %n card(s) presented since Start; %2", nullptr, presented)
                                 .arg(issued)
                                 .arg(rate));
        return;
    }
    const int total = static_cast<int>(file_->rows.size());
    outcome_->ShowCounts(tr("%1 of %2 issued, %3 left; %n card(s) presented since Start; %4", nullptr, presented)
                             .arg(issued)
                             .arg(total)
                             .arg(total - issued)
                             .arg(rate));
}

void IssuanceView::ForgetOutcome() {
    run_->Forget();
    outcome_->ForgetOutcome();
}

bool IssuanceView::EveryRecordIssued() const {
    const RecordTableModel& records = table_->Records();
    return file_ && records.rowCount() > 0 && static_cast<size_t>(records.rowCount()) == file_->rows.size() &&
           records.CountOf(RecordState::Issued) == records.rowCount();
}

void IssuanceView::SayDone() {
    outcome_->ShowNext(tr("Every record of the job is issued."));
    SetStatus(tr("Job \"%1\" is done: every record is issued.").arg(JobText()));
}

void IssuanceView::Pause() {
    if (CurrentState() != State::Running)
        return;
    run_->Pause();
    SetStatus(tr("Pausing: the card in hand is finished first."));
}

void IssuanceView::Stop() {
    if (CurrentState() == State::Paused) {
        run_->Stop();
        SetStatus(tr("Job \"%1\" stopped.").arg(JobText()));
        return;
    }
    if (CurrentState() != State::Running && CurrentState() != State::Pausing)
        return;
    run_->Stop();
    SetStatus(tr("Stopping: the card in hand is finished first."));
}

void IssuanceView::RunEnded(IssuanceRun::End end, const QString& message) {
    RefreshTable();
    switch (end) {
    case IssuanceRun::End::AllIssued:
        SayDone();
        break;
    case IssuanceRun::End::Paused:
        SetStatus(tr("Paused. Resume goes on with job \"%1\".").arg(JobText()));
        break;
    case IssuanceRun::End::Stopped:
        SetStatus(message.isEmpty() ? tr("Job \"%1\" stopped.").arg(JobText())
                                    : tr("Job \"%1\" stopped: %2").arg(JobText(), message));
        break;
    case IssuanceRun::End::Failed:
        SetStatus(tr("Job \"%1\" stopped: %2").arg(JobText(), message), true);
        break;
    }
    // The large line never asks for a card no run will take.
    if (end == IssuanceRun::End::Paused)
        outcome_->ShowNext(tr("Paused: no card is taken until Resume (F5)."));
    else if (end != IssuanceRun::End::AllIssued)
        outcome_->ShowNext(tr("Stopped: no card is taken."));
    UpdateCounts();
    emit runEnded();
}

std::optional<QString> IssuanceView::Ask(const QString& title, const QString& label) {
    if (ask)
        return ask(title, label);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
    return ok ? std::optional(text) : std::nullopt;
}

void IssuanceView::AskAndAmend(Amendment amendment) {
    const QString record = panel_->SelectedRecord();
    if (record.isEmpty())
        return;
    const bool reissue = amendment == Amendment::Reissue;
    const auto reason = Ask(reissue ? tr("Re-issue %1").arg(record) : tr("Release %1").arg(record),
                            reissue ? tr("Why does %1 go to a new card (lost, broken…)?").arg(record)
                                    : tr("Why is %1 freed for other cards?").arg(record));
    if (reason)
        Amend(amendment, record, *reason);
}

bool IssuanceView::Reissue(const QString& record, const QString& reason) {
    return Amend(Amendment::Reissue, record, reason);
}

bool IssuanceView::Release(const QString& record, const QString& reason) {
    return Amend(Amendment::Release, record, reason);
}

bool IssuanceView::Amend(Amendment amendment, const QString& record, const QString& reason) {
    const JournalAnswer answer =
        station::Amend(amendment, form_->JournalFile(), JobText(), record, reason, form_->OperatorName().text());
    SetStatus(answer.said, !answer.done);
    if (answer.done)
        RefreshTable();
    return answer.done;
}

void IssuanceView::AskAndExport(bool audit) {
    const QString path =
        Choose(audit ? tr("Export the audit trail") : tr("Export the issuer's list"), tr("CSV files (*.csv)"), true);
    if (path.isEmpty())
        return;
    if (audit)
        ExportAudit(path);
    else
        ExportIssuer(path);
}

bool IssuanceView::ExportIssuer(const QString& path) {
    const JournalAnswer answer = station::ExportIssuer(form_->JournalFile(), JobText(), path);
    SetStatus(answer.said, !answer.done);
    return answer.done;
}

bool IssuanceView::ExportAudit(const QString& path) {
    const JournalAnswer answer = station::ExportAudit(form_->JournalFile(), JobText(), path);
    SetStatus(answer.said, !answer.done);
    return answer.done;
}

} // namespace cardrw::station
