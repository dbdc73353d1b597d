#include "station/journal_table.h"

#include "issuance/journal.h"
#include "station/guarded.h"
#include "station/record_table_model.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>

namespace cardrw::station {

using issuance::Journal;
using issuance::JournalError;

JournalTable::JournalTable(QObject* parent) : QObject(parent) {
    records_ = new RecordTableModel(this);
    // A look at the journal's data_version costs next to nothing.
    watch_ = new QTimer(this);
    watch_->setInterval(500);
    connect(watch_, &QTimer::timeout, this,
            [this] { Guarded([this] { Look(); }, [this](const QString& error) { emit failed(error); }); });
    watch_->start();
}

JournalTable::~JournalTable() {
    // The table's query goes before the connection it runs on.
    records_->Clear();
}

bool JournalTable::Open(const Subject& subject) {
    Close();
    subject_ = subject;
    try {
        // A name refused before any journal is there (a journal lost from under a run) is said now.
        Journal::CheckName(subject.journalPath);
        if (!QFileInfo::exists(QString::fromStdString(subject.journalPath)))
            return false; // nothing journalled yet: every record waits
        journal_ = std::make_unique<Journal>(subject.journalPath, Journal::Access::Read);
    } catch (const JournalError& e) {
        problem_ = e.Message();
        emit failed(problem_);
        return false;
    }
    // Taken before the table is read: a commit in between is read at the next look.
    version_ = DataVersion();
    Show();
    return true;
}

void JournalTable::Close() {
    records_->Clear();
    journal_.reset();
    subject_.reset();
    version_.reset();
    problem_.clear();
}

void JournalTable::StopWatching() {
    subject_.reset();
}

void JournalTable::Show() {
    QString error;
    const QStringList records = subject_->records ? *subject_->records : TriedRecords();
    if (!records_->Show(journal_->Connection(), subject_->job, records, &error))
        emit failed(tr("The journal's table cannot be shown: %1").arg(error));
}

void JournalTable::Refresh() {
    version_ = DataVersion();
    if (journal_ && subject_ && !subject_->records) {
        Show();
        return;
    }
    QString error;
    if (!records_->Refresh(&error))
        emit failed(tr("The journal's table cannot be shown: %1").arg(error));
}

QStringList JournalTable::TriedRecords() {
    QStringList records;
    try {
        QSet<QString> seen;
        for (const issuance::AttemptRow& attempt : journal_->Attempts(subject_->job))
            if (const QString& record = attempt.record; !seen.contains(record)) {
                seen.insert(record);
                records << record;
            }
    } catch (const JournalError& e) {
        emit failed(tr("The journal's table cannot be shown: %1").arg(e.Message()));
    }
    return records;
}

void JournalTable::SetWatchInterval(int ms) {
    watch_->setInterval(ms);
}

void JournalTable::Look() {
    if (!subject_)
        return;
    if (!journal_) {
        // A journal made since the list was checked (another desk's first card) is shown once it reads.
        if (!QFileInfo::exists(QString::fromStdString(subject_->journalPath)))
            return;
        try {
            Journal(subject_->journalPath, Journal::Access::Read);
        } catch (const JournalError&) {
            return; // not yet a journal: the next look tries again, and says nothing meanwhile
        }
        const Subject subject = *subject_;
        if (!Open(subject))
            return;
    } else if (const auto version = DataVersion(); !version || version == version_) {
        return;
    }
    emit committedElsewhere();
}

std::optional<qint64> JournalTable::DataVersion() const {
    if (!journal_)
        return std::nullopt;
    QSqlQuery query(journal_->Connection());
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

} // namespace cardrw::station
