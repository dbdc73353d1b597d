#include "station/record_table_model.h"

#include "issuance/card_values.h"
#include "issuance/record_states.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

namespace cardrw::station {

namespace {
// Where each column of the table comes from in the query's row; the card number is made from the UID.
int QueryColumn(int column) {
    constexpr int kFromQuery[RecordTableModel::kColumns] = {0, 1, 2, 3, 3, 4, 5};
    return column >= 0 && column < RecordTableModel::kColumns ? kFromQuery[column] : -1;
}

QString LocalTime(const QString& utc) {
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : utc;
}
} // namespace

RecordTableModel::RecordTableModel(QObject* parent) : QSqlQueryModel(parent) {}

bool RecordTableModel::Show(const QSqlDatabase& database, const QString& job, const QStringList& records,
                            QString* error) {
    database_ = database;
    job_ = job;
    records_ = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(records)).toJson(QJsonDocument::Compact));
    return Refresh(error);
}

bool RecordTableModel::Refresh(QString* error) {
    if (!database_.isValid())
        return true;
    QSqlQuery query(database_);
    query.prepare(issuance::RecordStatesQuery());
    query.bindValue(QStringLiteral(":records"), records_);
    query.bindValue(QStringLiteral(":job"), job_);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    setQuery(std::move(query));
    // A sorted or filtered view needs every row, not the first 256.
    while (canFetchMore())
        fetchMore();
    return true;
}

void RecordTableModel::Clear() {
    database_ = QSqlDatabase();
    // Not clear(): it makes a new query on the old connection's driver, which dies with its journal.
    setQuery(QSqlQuery());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

issuance::RecordState RecordTableModel::StateOf(int row) const {
    // The one place the journal's name of a state is read: everything else takes the enumeration.
    const QModelIndex state = QSqlQueryModel::index(row, QueryColumn(kState));
    return issuance::RecordStateFromName(QSqlQueryModel::data(state, Qt::DisplayRole).toString().toStdString());
}

int RecordTableModel::CountOf(issuance::RecordState state) const {
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += StateOf(row) == state ? 1 : 0;
    return count;
}

QString RecordTableModel::RecordOf(int row) const {
    return index(row, kRecord).data(Qt::UserRole).toString();
}

QString RecordTableModel::StateText(issuance::RecordState state) {
    switch (state) {
    case issuance::RecordState::Issued:
        return tr("issued");
    case issuance::RecordState::InDoubt:
        return tr("in doubt");
    case issuance::RecordState::Failed:
        return tr("failed");
    case issuance::RecordState::Released:
        return tr("released");
    case issuance::RecordState::Reissued:
        return tr("re-issued");
    case issuance::RecordState::Waiting:
        break;
    }
    return tr("waiting");
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || QueryColumn(index.column()) < 0)
        return {};
    const QModelIndex source = QSqlQueryModel::index(index.row(), QueryColumn(index.column()));
    const QVariant value = QSqlQueryModel::data(source, Qt::DisplayRole);
    if (role == Qt::UserRole)
        return index.column() == kLine ? QVariant(value.toLongLong() + 1) : value;
    if (role == kStateRole)
        return static_cast<int>(StateOf(index.row()));
    if (role == Qt::TextAlignmentRole && (index.column() == kLine || index.column() == kAttempts))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == kState)
        return StateText(StateOf(index.row()));
    // A tint for the eye; the state column's words carry the meaning.
    if (role == Qt::BackgroundRole) {
        switch (StateOf(index.row())) {
        case issuance::RecordState::Issued:
            return QColor(0xe6, 0xf4, 0xe6);
        case issuance::RecordState::InDoubt:
        case issuance::RecordState::Failed:
            return QColor(0xfb, 0xe9, 0xd0);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return QSqlQueryModel::data(source, role);
    switch (index.column()) {
    case kLine:
        return value.toLongLong() + 1;
    case kState:
        return StateText(StateOf(index.row()));
    case kCardNumber:
        return issuance::UidsTenDigits(value.toString());
    case kTime:
        return LocalTime(value.toString());
    default:
        return value;
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QSqlQueryModel::headerData(section, orientation, role);
    switch (section) {
    case kLine:
        return tr("No.");
    case kRecord:
        return tr("Record");
    case kState:
        return tr("State");
    case kCard:
        return tr("Card UID");
    case kCardNumber:
        return tr("Card number");
    case kTime:
        return tr("Time");
    case kAttempts:
        return tr("Attempts");
    default:
        return {};
    }
}

RecordFilter::RecordFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void RecordFilter::SetShow(Show show) {
    show_ = show;
    invalidateFilter();
}

void RecordFilter::SetSearch(const QString& text) {
    search_ = text.trimmed();
    invalidateFilter();
}

bool RecordFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    using issuance::RecordState;
    const auto state = static_cast<RecordState>(
        source->index(sourceRow, RecordTableModel::kState, sourceParent).data(RecordTableModel::kStateRole).toInt());
    const bool issued = state == RecordState::Issued;
    // Waiting: what the next cards take; problems: what went wrong at least once and may need the operator.
    switch (show_) {
    case Show::Waiting:
        if (issued || state == RecordState::InDoubt)
            return false;
        break;
    case Show::Issued:
        if (!issued)
            return false;
        break;
    case Show::Problems:
        if (issued || state == RecordState::Waiting)
            return false;
        break;
    case Show::All:
        break;
    }
    if (search_.isEmpty())
        return true;
    for (const int column : {RecordTableModel::kRecord, RecordTableModel::kCard, RecordTableModel::kCardNumber})
        if (source->index(sourceRow, column, sourceParent).data().toString().contains(search_, Qt::CaseInsensitive))
            return true;
    return false;
}

bool RecordFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Numbers as numbers, everything else as the journal keeps it (ISO times sort as text).
    const QVariant a = left.data(Qt::UserRole), b = right.data(Qt::UserRole);
    if (left.column() == RecordTableModel::kLine || left.column() == RecordTableModel::kAttempts)
        return a.toLongLong() < b.toLongLong();
    if (left.column() == RecordTableModel::kCardNumber)
        return left.data().toString() < right.data().toString();
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

} // namespace cardrw::station
