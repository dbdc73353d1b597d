#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace cardrw::issuance {
class Journal;
}

namespace cardrw::station {

class RecordTableModel;

// The journal's table of a job's records for the issuance page, read on this thread over a
// read-only connection of its own: opened when a list or an image is checked, read again after
// each card, and looked at every so often for another connection's commit (another desk, cardrw-cli
// issue, a release), whatever the page does meanwhile.
class JournalTable : public QObject {
    Q_OBJECT
public:
    // What the table lists: `records` of `job`, or without them every card the job tried, in the
    // order each first came (a same-image job).
    struct Subject {
        std::string journalPath;
        QString job;
        std::optional<QStringList> records;
    };

    explicit JournalTable(QObject* parent = nullptr);
    ~JournalTable() override;

    RecordTableModel& Records() { return *records_; }
    // Opens the subject's journal and shows its records; false when there is no journal yet (every
    // record waits) or it cannot be used (Problem() says why). The subject is watched either way.
    bool Open(const Subject& subject);
    // Lets go of the journal and of the subject: the table is empty.
    void Close();
    // The table stays as it is and is read again only when asked: what it shows is no longer the
    // page's job.
    void StopWatching();
    // Reads the table again: a same-image job's grows by each new card.
    void Refresh();
    // Why the journal could not be used when it was last opened; empty when it could.
    const QString& Problem() const { return problem_; }
    void SetWatchInterval(int ms);

signals:
    // Another connection committed to the journal since the table was read, or the journal came
    // to be and is open now.
    void committedElsewhere();
    // What kept the journal or its table from being read, or what a receiver of
    // committedElsewhere threw, for the page's status.
    void failed(const QString& text);

private:
    void Show();
    QStringList TriedRecords();
    void Look();
    // The journal's data_version on this connection: it changes with another connection's commit.
    std::optional<qint64> DataVersion() const;

    RecordTableModel* records_;
    std::optional<Subject> subject_;
    std::unique_ptr<issuance::Journal> journal_; // read-only
    std::optional<qint64> version_;              // when the table was last read
    QString problem_;
    QTimer* watch_;
};

} // namespace cardrw::station
