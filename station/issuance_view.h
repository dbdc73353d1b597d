#pragma once

#include "card/card_image.h"
#include "operations/field_poll.h"
#include "operations/issuance_engine.h"
#include "station/issuance_run.h"
#include "station/job_form.h"
#include "station/record_amendments.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace cardrw::station {

class JournalTable;
class OutcomePanel;
class ReaderSession;
class RecordFilter;
class RecordPanel;
class RecordTableModel;

// Issuance at the desk: a list of records (with a layout, or with data columns), checked row by
// row before any card is touched, issued to the cards presented one at a time on the reader's
// thread, with the journal's table of every record kept current as each card is journalled; the
// next record and each card's outcome shown large; pause, stop, re-issue and release with a reason;
// the issuer's and the audit exports. The page is the job's form, the run, the outcome and the
// journal's table, put together.
class IssuanceView : public QWidget {
    Q_OBJECT
public:
    using State = IssuanceRun::State;

    IssuanceView(ReaderSession& session, QWidget* parent = nullptr);
    ~IssuanceView() override;

    // What the job writes: each record of a list to its own card, or one card image to every card.
    using Mode = JobForm::Mode;
    void SetMode(Mode mode);
    Mode CurrentMode() const;

    // The job's fields, as the operator fills them in (and the tests).
    QLineEdit& ImagePath() { return form_->ImagePath(); }
    QLineEdit& ListPath() { return form_->ListPath(); }
    QLineEdit& LayoutPath() { return form_->LayoutPath(); }
    QLineEdit& JobName() { return form_->JobName(); }
    QSpinBox& Sector() { return form_->Sector(); }
    QComboBox& KeyType() { return form_->KeyType(); }
    QLineEdit& KeyText() { return form_->KeyText(); }
    QLineEdit& OperatorName() { return form_->OperatorName(); }
    QLineEdit& JournalPath() { return form_->JournalPath(); }
    // The reader's port, journalled with each attempt.
    void SetPortName(const QString& port) { portName_ = port; }
    // How often the field is polled while a run waits for a card or for one to leave.
    void SetPollInterval(int ms) { pollMs_ = ms; }

    // Reads and checks the list (with its layout): true when every row can be issued. The problems
    // show in their table; the journal's table shows the job's records as they stand.
    bool CheckList();
    // Checks the list, asks for the operator's name when none is given, and starts issuing; false,
    // with the reason shown, when it did not start.
    bool Start();
    // After the card in hand: pause (Start resumes) or end the job.
    void Pause();
    void Stop();
    // Re-issues an issued record to the next card, or releases a record in doubt, with a reason
    // that the journal keeps with the operator's name. False, with the reason shown, when not done.
    bool Reissue(const QString& record, const QString& reason);
    bool Release(const QString& record, const QString& reason);
    // The issuer's CSV and the audit CSV of the job, to new files (an existing file is left alone).
    bool ExportIssuer(const QString& path);
    bool ExportAudit(const QString& path);

    State CurrentState() const { return run_->CurrentState(); }
    RecordTableModel& Records();
    RecordFilter& Filter();
    QTableView& RecordView();
    QStandardItemModel& Problems();
    QString NextText() const;
    QString OutcomeText() const;
    QString CountsText() const;
    QString Status() const;
    // The last card's report, as the engine gave it.
    const std::optional<CardReport>& LastReport() const { return run_->LastReport(); }
    // Stands for the operator's answers to the questions asked (tests answer them).
    std::function<std::optional<QString>(const QString& title, const QString& label)> ask;
    // The keys a same-image run tries on each card's sectors after the image's own (the window's
    // key profiles, the default keys, the key files).
    std::function<std::vector<Key>()> keysForSearch;
    // Stands for the file dialogs.
    std::function<QString(const QString& title, const QString& filter, bool save)> choosePath;
    // Stands for the operator's answer to writing a card that holds other jobs' records: true for
    // Write (tests answer it).
    std::function<bool(const QString& question)> confirmOverwrite;

    // Whether the reader is free for a run: the port open and no other card work under way.
    void ReaderChanged();
    // How often the table looks for another connection's commit to the journal (another desk's
    // cards, cardrw-cli issue, a release).
    void SetJournalWatchInterval(int ms);

signals:
    // A card was handled and its outcome journalled; the table shows it.
    void cardDone();
    // A run ended (paused, stopped, all issued, or failed: the status says which).
    void runEnded();
    void stateChanged(State state);

private:
    void BuildLayout();
    void ConnectForm();
    void ConnectTable();
    void ConnectRun();
    void UpdateControls();
    void SetStatus(const QString& text, bool error = false);
    // The job's settings from the fields; nothing (and the reason shown) for a field that is wrong.
    std::optional<IssuanceSettings> SettingsFromFields();
    bool CheckRecords();
    bool CheckImage();
    // What the check said, and what the journal says of the job.
    void SayChecked(const QString& said, bool sayNoJournalYet);
    void ModeChanged();
    bool OpenTable();
    void RefreshTable();
    // Another connection committed to the journal: the table and the counts follow it.
    void JournalCommitted();
    // Says the run started, or why it did not (`started`).
    bool Began(bool started);
    void RunOpened(size_t rowsLeft, const std::optional<QString>& next);
    void CardReported(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next);
    void RunEnded(IssuanceRun::End end, const QString& message);
    void ShowNext(size_t rowsLeft, const std::optional<QString>& next);
    void UpdateCounts();
    // Forgets the last job's outcome, counts and cards: a new list is a new job.
    void ForgetOutcome();
    // Every record of the list issued, as the table shows the journal: nothing left to start.
    bool EveryRecordIssued() const;
    void SayDone();
    // The operator's answer, or nothing when the question was cancelled.
    std::optional<QString> Ask(const QString& title, const QString& label);
    void AskAndAmend(Amendment amendment);
    bool Amend(Amendment amendment, const QString& record, const QString& reason);
    void AskAndExport(bool audit);
    void ChooseInto(QLineEdit* field, const QString& title, const QString& filter, bool save);
    QString Choose(const QString& title, const QString& filter, bool save);
    QString JobText() const;
    // Every action a person starts ends here: whatever it throws is shown, never passed to Qt.
    void Guarded(const std::function<void()>& action);

    ReaderSession& session_;
    QString portName_;
    int pollMs_ = kDefaultPollMs;

    IssuanceRun* run_;
    JournalTable* table_;
    JobForm* form_;
    OutcomePanel* outcome_;
    RecordPanel* panel_;
    QLabel* status_;

    // The checked job, kept until the next check; a run takes it from Start to its end.
    std::shared_ptr<const issuance::IssuanceFile> file_;
    std::shared_ptr<const card::CardImage> image_;
};

} // namespace cardrw::station
