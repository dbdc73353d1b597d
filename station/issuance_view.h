#pragma once

#include "card/card_image.h"
#include "operations/field_poll.h"
#include "operations/issuance_engine.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace cardrw::issuance {
class Journal;
}

namespace cardrw::station {

class RecordFilter;
class RecordTableModel;
class ReaderSession;

// Issuance at the desk: a list of records (with a layout, or with data columns), checked row by
// row before any card is touched, issued to the cards presented one at a time on the reader's
// thread, with the journal's table of every record kept current as each card is journalled; the
// next record and each card's outcome shown large; pause, stop, re-issue and release with a reason;
// the issuer's and the audit exports.
class IssuanceView : public QWidget {
    Q_OBJECT
public:
    enum class State {
        Idle,     // no run; the job's fields may be changed
        Running,  // cards are being issued
        Pausing,  // the card in hand is finished, then the run pauses
        Paused,   // the job stays chosen; Resume goes on with it
        Stopping, // the card in hand is finished, then the job ends
    };

    IssuanceView(ReaderSession& session, QWidget* parent = nullptr);
    ~IssuanceView() override;

    // What the job writes: each record of a list to its own card, or one card image to every card.
    enum class Mode { Records, SameImage };
    void SetMode(Mode mode);
    Mode CurrentMode() const;

    // The job's fields, as the operator fills them in (and the tests).
    QLineEdit& ImagePath() { return *imagePath_; }
    QLineEdit& ListPath() { return *listPath_; }
    QLineEdit& LayoutPath() { return *layoutPath_; }
    QLineEdit& JobName() { return *job_; }
    QSpinBox& Sector() { return *sector_; }
    QComboBox& KeyType() { return *keyType_; }
    QLineEdit& KeyText() { return *key_; }
    QLineEdit& OperatorName() { return *operator_; }
    QLineEdit& JournalPath() { return *journalPath_; }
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

    State CurrentState() const { return state_; }
    RecordTableModel& Records() { return *records_; }
    RecordFilter& Filter() { return *filter_; }
    QTableView& RecordView() { return *recordView_; }
    QStandardItemModel& Problems() { return *problems_; }
    QString NextText() const;
    QString OutcomeText() const;
    QString CountsText() const;
    QString Status() const;
    // The last card's report, as the engine gave it.
    const std::optional<CardReport>& LastReport() const { return lastReport_; }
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
    // Asked by a run on the reader's thread: whether the card is written over other jobs' records.
    bool AnswerOverwrite(const Uid& card, const std::vector<issuance::AttemptRow>& held);
    void BuildLayout();
    QWidget* BuildJobForm();
    QWidget* BuildOutcomePanel();
    QWidget* BuildTablePanel();
    void UpdateControls();
    void SetState(State state);
    void SetStatus(const QString& text, bool error = false);
    void ShowProblems(const std::vector<issuance::FileProblem>& problems);
    // The job's settings from the fields; nothing (and the reason shown) for a field that is wrong.
    std::optional<IssuanceSettings> SettingsFromFields();
    bool CheckRecords();
    bool CheckImage();
    // Names the job after the list's or the image's file, unless the operator named it.
    void NameJobAfter(const QString& file);
    void ModeChanged();
    // The records the table lists: the list's, or in a same-image job every card written so far.
    QStringList TableRecords();
    bool OpenTable();
    void RefreshTable();
    void RunJob();
    void RunSameImageJob();
    void CardReported(const CardReport& report, size_t rowsLeft, const std::optional<std::string>& next);
    void RunFinished(Outcome code, const QString& message);
    void ShowNext(size_t rowsLeft, const std::optional<std::string>& next);
    void ShowOutcome(const CardReport& report);
    void UpdateCounts();
    // The time this job has run, pauses left out.
    qint64 RunningMs() const;
    // Forgets the last job's outcome, counts and cards: a new list is a new job.
    void ForgetOutcome();
    // Every record of the list issued, as the table shows the journal: nothing left to start.
    bool EveryRecordIssued() const;
    void SayDone();
    // Reads the table again when another connection committed to the journal since it was read.
    void WatchJournal();
    // The journal's data_version on the table's connection: it changes with another connection's commit.
    std::optional<qint64> DataVersion() const;
    QString SelectedRecord() const;
    enum class Amendment { Reissue, Release };
    // The operator's answer, or nothing when the question was cancelled.
    std::optional<QString> Ask(const QString& title, const QString& label);
    void AskAndAmend(Amendment amendment);
    bool Amend(Amendment amendment, const QString& record, const QString& reason);
    void ChooseInto(QLineEdit* field, const QString& title, const QString& filter);
    QString Choose(const QString& title, const QString& filter, bool save);
    std::string JournalFile() const;
    // Every action a person starts ends here: whatever it throws is shown, never passed to Qt.
    void Guarded(const std::function<void()>& action);

    ReaderSession& session_;
    QString portName_;
    int pollMs_ = kDefaultPollMs;
    State state_ = State::Idle;

    QComboBox* mode_;
    QLineEdit* imagePath_;
    QLineEdit* listPath_;
    QLineEdit* layoutPath_;
    QLineEdit* job_;
    QSpinBox* sector_;
    QComboBox* keyType_;
    QLineEdit* key_;
    QLineEdit* operator_;
    QLineEdit* journalPath_;
    std::vector<std::pair<QLineEdit*, QPushButton*>> browsers_; // each path field and its Browse button
    std::map<QLineEdit*, std::vector<QWidget*>> rowOf_;         // a path field's row: caption, field, button
    std::vector<QWidget*> recordsOnly_;                         // the sector and key row of a list's job
    QPushButton* check_;
    QPushButton* start_;
    QPushButton* pause_;
    QPushButton* stop_;
    QStandardItemModel* problems_;
    QTableView* problemView_;
    QLabel* problemsTitle_;
    QLabel* next_;
    QLabel* outcome_;
    QLabel* outcomeDetail_;
    QLabel* sectorsNote_;
    QLabel* counts_;
    QComboBox* show_;
    QLineEdit* search_;
    RecordTableModel* records_;
    RecordFilter* filter_;
    QTableView* recordView_;
    QPushButton* reissue_;
    QPushButton* release_;
    QPushButton* export_;
    QPushButton* audit_;
    QLabel* status_;

    // The checked job, kept from Start to the end of the job (a pause included).
    std::shared_ptr<const issuance::IssuanceFile> file_;
    std::shared_ptr<const card::CardImage> image_;
    std::optional<IssuanceSettings> settings_;
    std::unique_ptr<issuance::Journal> tableJournal_; // read-only, for the table, on this thread
    std::optional<CardReport> lastReport_;
    size_t rowsLeft_ = 0; // as the run last said: the records not issued yet
    size_t cardsThisJob_ = 0;
    qint64 firstCardMs_ = 0; // the running time at the first card's outcome and at the last's
    qint64 lastCardMs_ = 0;
    QTimer* journalWatch_;
    std::optional<qint64> tableVersion_; // the journal's data_version when the table was last read
    QString journalProblem_;             // why the journal cannot be read, when it cannot
    qint64 runningMs_ = 0;               // of this job's runs before the current one
    QElapsedTimer running_;
    QString statusText_;
    QString jobFromFile_; // the job name the page filled in from a file's name
};

} // namespace cardrw::station
