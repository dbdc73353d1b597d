#pragma once

#include "issuance/record_states.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>

namespace cardrw::station {

// Where each record of an issuance list stands in its job, one row per record in the list's order,
// read from the journal by the same query `cardrw-cli journal status` runs (Qt::UserRole: the
// value as the journal has it; kStateRole: the state's issuance::RecordState, as an int). Refresh()
// reads it again: after each card the table shows what the journal holds.
class RecordTableModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum Column { kLine, kRecord, kState, kCard, kCardNumber, kTime, kAttempts, kColumns };
    static constexpr int kStateRole = Qt::UserRole + 1;

    explicit RecordTableModel(QObject* parent = nullptr);

    // The records of `records` in `job`, from the journal behind `database` (a connection of this
    // thread). False, with the journal's message in `error`, when the query fails.
    bool Show(const QSqlDatabase& database, const QString& job, const QStringList& records, QString* error = nullptr);
    bool Refresh(QString* error = nullptr);
    void Clear();

    issuance::RecordState StateOf(int row) const;
    // The rows whose record is in `state`.
    int CountOf(issuance::RecordState state) const;
    QString RecordOf(int row) const;
    // The state as the table says it, in the window's language.
    static QString StateText(issuance::RecordState state);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QSqlDatabase database_;
    QString job_;
    QString records_; // the list as the query binds it, a JSON array
};

// The rows a person asked to see: all, waiting, issued or problems, and those whose record or
// card holds the search text.
class RecordFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class Show { All, Waiting, Issued, Problems };

    explicit RecordFilter(QObject* parent = nullptr);
    void SetShow(Show show);
    void SetSearch(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Show show_ = Show::All;
    QString search_;
};

} // namespace cardrw::station
