#include "issuance/journal.h"

#include "card/translated.h"
#include "issuance/write_transaction.h"
#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "protocol/sector_list.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace cardrw::issuance {

using card::Translated;

// These names are stored in `releases.kind`, and the SQL in FinishAttempt and ReplacedCard spells
// two of them out as literals. Changing a name means changing those statements too, and rows
// already on disk keep the old text.
std::string_view ReleaseKindName(ReleaseKind kind) {
    switch (kind) {
    case ReleaseKind::Overwritten:
        return "overwritten";
    case ReleaseKind::Reissue:
        return "reissue";
    case ReleaseKind::Release:
        break;
    }
    return "release";
}

namespace {
// Blank-separated, as the journal keeps the cards that may hold a record.
QString CardsText(const std::vector<Uid>& uids) {
    QStringList cards;
    for (const Uid& uid : uids)
        cards << CardText(uid);
    return cards.join(QLatin1Char(' '));
}

ReleaseKind KindFromName(const QString& name) {
    for (const ReleaseKind kind : {ReleaseKind::Overwritten, ReleaseKind::Reissue})
        if (name == QLatin1String(ReleaseKindName(kind)))
            return kind;
    return ReleaseKind::Release;
}
} // namespace

QString UtcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

void Journal::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Database());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
}

// Looked up by name each time, so no member holds a handle that would stand in the way of
// RemoveConnection. The false stops the lookup from reopening a closed connection.
QSqlDatabase Journal::Database() const {
    return QSqlDatabase::database(connection_, false);
}

// Called before the card is written. If the process stops before FinishAttempt, the row stays
// unknown and holds its record back until somebody releases it.
int64_t Journal::BeginAttempt(const AttemptStart& start) {
    return RecordAttempt(start, AttemptResult::Unknown);
}

int64_t Journal::RecordAttempt(const AttemptStart& start, AttemptResult result, const QString& detail) {
    const WriteScope scope(*this);
    return InsertAttempt(start, result, detail);
}

int64_t Journal::InsertAttempt(const AttemptStart& start, AttemptResult result, const QString& detail) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("INSERT INTO attempt (job, record, uid, sector, started, finished, result, "
                                 "data_sha256, keys_changed, port, detail, operator, sectors) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
    const QString now = UtcNow();
    query.addBindValue(start.job);
    query.addBindValue(start.record);
    query.addBindValue(CardText(start.uid));
    query.addBindValue(start.sector);
    query.addBindValue(now);
    query.addBindValue(result == AttemptResult::Unknown ? QVariant() : QVariant(now));
    query.addBindValue(QLatin1String(ResultName(result)));
    query.addBindValue(start.dataSha256.isEmpty() ? QVariant() : QVariant(start.dataSha256));
    query.addBindValue(start.port);
    query.addBindValue(detail.isEmpty() ? QVariant() : QVariant(detail));
    query.addBindValue(start.operatorName.isEmpty() ? QVariant() : QVariant(start.operatorName));
    query.addBindValue(start.sectors.size() > 1
                           ? QVariant(QString::fromStdString(
                                 SectorListText({start.sectors.begin(), start.sectors.end()}, SectorListStyle::Packed)))
                           : QVariant());
    // Outside a transaction every statement is its own commit: the row is on disk when this returns.
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot record an attempt: %2"), path_,
                                      query.lastError().text()));
    const int64_t id = query.lastInsertId().toLongLong();
    lastAttempt_ = {id, now, start.record, CardText(start.uid)};
    return id;
}

void Journal::FinishAttempt(int64_t id, const AttemptEnd& end) {
    const WriteScope scope(*this);
    const QString holders = end.result == AttemptResult::Unknown ? CardsText(end.holders) : QString();
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot record an attempt's outcome"), path_));
    Exec(QStringLiteral("UPDATE attempt SET finished = ?, result = ?, keys_changed = ?, keys_unknown = ?, "
                        "reply_uid = ?, holder_uid = ?, detail = ? WHERE id = ?"),
         {UtcNow(), QLatin1String(ResultName(end.result)), end.keysChanged ? 1 : 0, end.keysUnknown ? 1 : 0,
          end.replyUid ? QVariant(CardText(*end.replyUid)) : QVariant(),
          holders.isEmpty() ? QVariant() : QVariant(holders), end.detail.isEmpty() ? QVariant() : QVariant(end.detail),
          QVariant::fromValue<qlonglong>(id)});
    if (end.result == AttemptResult::Issued) {
        // Another record issued to this card and sector in the job is no longer on it.
        Exec(QStringLiteral("INSERT INTO releases (job, record, attempt_id, reason, released, kind, operator) "
                            "SELECT o.job, o.record, o.id, 'overwritten: the card was issued record ' || n.record, ?, "
                            "'overwritten', n.operator "
                            "FROM attempt n JOIN attempt o ON o.job = n.job AND o.uid = n.uid AND o.sector = n.sector "
                            "AND o.record <> n.record AND o.result = 'issued' WHERE n.id = ? AND NOT EXISTS "
                            "(SELECT 1 FROM releases r WHERE r.attempt_id = o.id)"),
             {UtcNow(), QVariant::fromValue<qlonglong>(id)});
    }
    transaction.Commit();
}

void Journal::MarkKeysRequested(int64_t id) {
    const WriteScope scope(*this);
    Exec(QStringLiteral("UPDATE attempt SET keys_unknown = 1 WHERE id = ?"), {QVariant::fromValue<qlonglong>(id)});
}

std::vector<Uid> AttemptRow::Holders() const {
    std::vector<Uid> holders;
    for (const QString& text : Holder().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto uid = UidFromText(text.toStdString()))
            holders.push_back(*uid);
    }
    return holders;
}

std::vector<int> AttemptRow::Sectors() const {
    if (sectors.isEmpty())
        return {sector};
    std::vector<int> numbers;
    for (const QString& number : sectors.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.push_back(number.toInt());
    return numbers;
}

std::vector<AttemptRow> Journal::Select(const QString& where, const QVariantList& values) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT a.id, a.job, a.record, a.uid, a.reply_uid, a.sector, a.started, a.finished, "
                                 "a.result, a.data_sha256, a.keys_changed, a.port, a.holder_uid, a.keys_unknown, "
                                 "a.detail, r.reason, r.released, r.kind, a.operator, r.operator, a.sectors "
                                 "FROM attempt a LEFT JOIN releases r ON r.attempt_id = a.id ") +
                  where);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::vector<AttemptRow> rows;
    while (query.next()) {
        AttemptRow row;
        row.id = query.value(0).toLongLong();
        row.job = query.value(1).toString();
        row.record = query.value(2).toString();
        row.uid = query.value(3).toString();
        row.replyUid = query.value(4).toString();
        row.sector = query.value(5).toInt();
        row.started = query.value(6).toString();
        row.finished = query.value(7).toString();
        row.result = ResultFromName(query.value(8).toString().toStdString()).value_or(AttemptResult::Unknown);
        row.dataSha256 = query.value(9).toString();
        row.keysChanged = query.value(10).toInt() != 0;
        row.port = query.value(11).toString();
        row.holderUid = query.value(12).toString();
        row.keysUnknown = query.value(13).toInt() != 0;
        row.detail = query.value(14).toString();
        row.releasedBy = query.value(15).toString();
        row.releasedAt = query.value(16).toString();
        row.releaseKind = KindFromName(query.value(17).toString());
        row.operatorName = query.value(18).toString();
        row.releasedByOperator = query.value(19).toString();
        row.sectors = query.value(20).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {
// The last attempt of each record of the job is in doubt when it is "unknown" and not released.
// An issue counts while it is not released (its card was issued another record since).
const char* const kInDoubt = "a.result = 'unknown' AND a.id = (SELECT max(id) FROM attempt b WHERE b.job = a.job AND "
                             "b.record = a.record) AND NOT EXISTS (SELECT 1 FROM attempt c WHERE c.job = a.job AND "
                             "c.record = a.record AND c.result = 'issued' AND NOT EXISTS (SELECT 1 FROM releases q "
                             "WHERE q.attempt_id = c.id)) AND NOT EXISTS (SELECT 1 FROM releases r "
                             "WHERE r.attempt_id = a.id)";
// Like the condition above, this expects the attempt under the alias `a`. A release row switches
// it off while the attempt keeps its result, so the history stays complete.
const char* const kIssuedNow =
    "a.result = 'issued' AND NOT EXISTS (SELECT 1 FROM releases r WHERE r.attempt_id = a.id)";
} // namespace

std::optional<QString> Journal::NextRecordToIssue(const QString& job, const std::vector<QString>& records) {
    // One query for the whole job: the records issued or in doubt.
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT DISTINCT a.record FROM attempt a WHERE a.job = ? AND ") + QLatin1String(kIssuedNow) +
        QStringLiteral(" UNION SELECT a.record FROM attempt a WHERE a.job = ? AND ") + QLatin1String(kInDoubt));
    query.addBindValue(job);
    query.addBindValue(job);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::set<QString> taken;
    while (query.next())
        taken.insert(query.value(0).toString());
    for (const QString& record : records) {
        if (!taken.contains(record))
            return record;
    }
    return std::nullopt;
}

std::optional<TakenRecord> Journal::TakeNextRecord(const QString& job, const std::vector<QString>& records,
                                                   const std::function<AttemptStart(const QString&)>& startFor) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot take the next record"), path_));
    RefuseRolledBack();
    const auto record = NextRecordToIssue(job, records);
    if (!record)
        return std::nullopt;
    AttemptStart start = startFor(*record);
    start.job = job;
    start.record = *record;
    const int64_t id = InsertAttempt(start, AttemptResult::Unknown, {});
    transaction.Commit();
    return TakenRecord{*record, id};
}

std::set<QString> Journal::IssuedRecords(const QString& job) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DISTINCT a.record FROM attempt a WHERE a.job = ? AND ") +
                  QLatin1String(kIssuedNow));
    query.addBindValue(job);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::set<QString> records;
    while (query.next())
        records.insert(query.value(0).toString());
    return records;
}

std::optional<AttemptRow> Journal::IssuedTo(const QString& job, const Uid& uid) {
    auto rows = Select(QStringLiteral("WHERE a.job = ? AND a.uid = ? AND ") + QLatin1String(kIssuedNow) +
                           QStringLiteral(" ORDER BY a.id DESC LIMIT 1"),
                       {job, CardText(uid)});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<AttemptRow> Journal::ReplacedCard(const QString& job, const Uid& uid) {
    auto rows = Select(QStringLiteral("WHERE a.job = ? AND a.uid = ? AND a.result = 'issued' AND r.kind = 'reissue' "
                                      "ORDER BY a.id DESC LIMIT 1"),
                       {job, CardText(uid)});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<AttemptRow> Journal::LastAttempt(const QString& job, const QString& record) {
    auto rows =
        Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND a.result <> 'skipped-already-issued' ORDER BY "
                              "a.id DESC LIMIT 1"),
               {job, record});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<AttemptRow> Journal::UnknownRows(const QString& job, std::optional<Uid> holder) {
    QString where = QStringLiteral("WHERE a.job = ? AND ") + QLatin1String(kInDoubt);
    QVariantList values{job};
    if (holder) {
        where += QStringLiteral(" AND (' ' || coalesce(a.holder_uid, a.uid) || ' ') LIKE ('% ' || ? || ' %')");
        values << CardText(*holder);
    }
    return Select(where + QStringLiteral(" ORDER BY a.id"), values);
}

std::vector<AttemptRow> Journal::Attempts(const std::optional<QString>& job) {
    if (job)
        return Select(QStringLiteral("WHERE a.job = ? ORDER BY a.id"), {*job});
    return Select(QStringLiteral("ORDER BY a.id"), {});
}

ReleaseRow Journal::InsertRelease(const AttemptRow& attempt, ReleaseKind kind, const QString& reason,
                                  const QString& operatorName) {
    ReleaseRow release{0,      attempt.job, attempt.record, attempt.id,  attempt.Holder(),
                       reason, UtcNow(),    kind,           operatorName};
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("INSERT INTO releases (job, record, attempt_id, reason, released, kind, operator) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(release.job), QVariant(release.record), QVariant::fromValue<qlonglong>(release.attemptId),
          QVariant(reason), QVariant(release.released), QVariant(QLatin1String(ReleaseKindName(kind))),
          operatorName.isEmpty() ? QVariant() : QVariant(operatorName)})
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2: %3"), path_,
                                      release.record, query.lastError().text()));
    release.id = query.lastInsertId().toLongLong();
    return release;
}

std::optional<ReleaseRow> Journal::Release(const QString& job, const QString& record, const QString& reason,
                                           const QString& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2"), path_, record));
    const auto doubt =
        Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND ") + QLatin1String(kInDoubt), {job, record});
    if (doubt.empty())
        return std::nullopt;
    const ReleaseRow release = InsertRelease(doubt.front(), ReleaseKind::Release, reason, operatorName);
    transaction.Commit();
    return release;
}

std::optional<ReleaseRow> Journal::Reissue(const QString& job, const QString& record, const QString& reason,
                                           const QString& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot re-issue record %2"), path_, record));
    // Every issue of the record that still counts: normally one.
    const auto issued = Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND ") + QLatin1String(kIssuedNow) +
                                   QStringLiteral(" ORDER BY a.id"),
                               {job, record});
    if (issued.empty())
        return std::nullopt;
    std::optional<ReleaseRow> release;
    for (const AttemptRow& attempt : issued)
        release = InsertRelease(attempt, ReleaseKind::Reissue, reason, operatorName);
    transaction.Commit();
    return release;
}

void Journal::DoubtIssue(const AttemptStart& start, const QString& reason, const QString& detail) {
    const WriteScope scope(*this);
    WriteTransaction transaction(Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot put record "
                                                                                    "%2 in doubt"),
                                                        path_, start.record));
    const auto issued = Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND a.uid = ? AND ") +
                                   QLatin1String(kIssuedNow) + QStringLiteral(" ORDER BY a.id"),
                               {start.job, start.record, CardText(start.uid)});
    if (issued.empty())
        return;
    for (const AttemptRow& attempt : issued)
        InsertRelease(attempt, ReleaseKind::Overwritten, reason, start.operatorName);
    InsertDoubt(start, {}, detail);
    transaction.Commit();
}

void Journal::InsertDoubt(const AttemptStart& start, const std::vector<Uid>& holders, const QString& detail) {
    const int64_t id = InsertAttempt(start, AttemptResult::Unknown, {});
    const QString cards = CardsText(holders);
    Exec(QStringLiteral("UPDATE attempt SET finished = ?, detail = ?, holder_uid = ? WHERE id = ?"),
         {UtcNow(), detail, cards.isEmpty() ? QVariant() : QVariant(cards), QVariant::fromValue<qlonglong>(id)});
}

std::vector<AttemptRow> Journal::OtherJobsOnCard(const QString& job, const Uid& uid, const std::set<int>& sectors) {
    const QString where = QStringLiteral("WHERE a.job <> ? AND ((a.uid = ? AND ") + QLatin1String(kIssuedNow) +
                          QStringLiteral(") OR (") + QLatin1String(kInDoubt) +
                          QStringLiteral(" AND (' ' || coalesce(a.holder_uid, a.uid) || ' ') LIKE ('% ' || ? || ' %')"
                                         ")) ORDER BY a.id");
    const QString card = CardText(uid);
    std::vector<AttemptRow> held;
    for (AttemptRow& row : Select(where, {job, card, card})) {
        if (std::ranges::any_of(row.Sectors(), [&](int sector) { return sectors.contains(sector); }))
            held.push_back(std::move(row));
    }
    return held;
}

void Journal::ReleaseForJob(const AttemptRow& held, const Uid& card, const QString& forJob,
                            const QString& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(),
        Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2"), path_, held.record));
    InsertRelease(held, ReleaseKind::Overwritten,
                  "overwritten: card " + CardText(card) + " was written for job " + forJob + " at the operator's word",
                  operatorName);
    // A record in doubt on several cards stays in doubt on the others.
    std::vector<Uid> others = held.result == AttemptResult::Unknown ? held.Holders() : std::vector<Uid>{};
    std::erase(others, card);
    if (!others.empty()) {
        const std::vector<int> sectors = held.Sectors();
        const AttemptStart start{
            held.job, held.record, others.front(), sectors.front(),
            "",       held.port,   operatorName,   sectors.size() > 1 ? sectors : std::vector<int>{}};
        InsertDoubt(start, others,
                    "card " + CardText(card) + " was written for job " + forJob + "; the record may still be on card " +
                        CardText(others.front()) + (others.size() > 1 ? " or another" : ""));
    }
    transaction.Commit();
}

void Journal::RecordDoubt(const AttemptRow& held, const QString& port, const QString& operatorName,
                          const QString& detail) {
    const WriteScope scope(*this);
    WriteTransaction transaction(Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot put record "
                                                                                    "%2 in doubt"),
                                                        path_, held.record));
    const std::vector<Uid> holders = held.Holders();
    const std::vector<int> sectors = held.Sectors();
    const AttemptStart start{held.job, held.record, holders.front(), sectors.front(),
                             "",       port,        operatorName,    sectors.size() > 1 ? sectors : std::vector<int>{}};
    InsertDoubt(start, holders.size() > 1 ? holders : std::vector<Uid>{}, detail);
    transaction.Commit();
}

std::vector<ReleaseRow> Journal::Releases(const std::optional<QString>& job) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT r.id, r.job, r.record, r.attempt_id, coalesce(a.holder_uid, a.uid), r.reason, "
                       "r.released, r.kind, r.operator FROM releases r JOIN attempt a ON a.id = r.attempt_id") +
        (job ? QStringLiteral(" WHERE r.job = ?") : QString()) + QStringLiteral(" ORDER BY r.id"));
    if (job)
        query.addBindValue(*job);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::vector<ReleaseRow> rows;
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toLongLong(), query.value(4).toString(), query.value(5).toString(),
                        query.value(6).toString(), KindFromName(query.value(7).toString()), query.value(8).toString()});
    return rows;
}

QString Journal::IntegrityCheck() {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    return query.value(0).toString();
}

} // namespace cardrw::issuance
