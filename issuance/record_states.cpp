#include "issuance/record_states.h"

#include "issuance/journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <utility>

namespace cardrw::issuance {

namespace {
constexpr std::array<std::pair<RecordState, std::string_view>, 6> kStateNames{{
    {RecordState::Waiting, "waiting"},
    {RecordState::Issued, "issued"},
    {RecordState::InDoubt, "in-doubt"},
    {RecordState::Failed, "failed"},
    {RecordState::Released, "released"},
    {RecordState::Reissued, "re-issued"},
}};

} // namespace

RecordState RecordStateFromName(std::string_view name) {
    for (const auto& [state, text] : kStateNames)
        if (name == text)
            return state;
    return RecordState::Waiting;
}

std::string_view RecordStateName(RecordState state) {
    for (const auto& [s, text] : kStateNames)
        if (s == state)
            return text;
    return "waiting";
}

QString RecordStatesQuery() {
    // An issue counts until it is released; otherwise the record's last attempt and its release,
    // if any, say where it stands. Only an issue and a doubt name cards: a record released (by the
    // operator, re-issued, or its card written with another record since) is on no card, and its
    // attempts keep the card it was on.
    return QStringLiteral(
        "WITH list(position, record) AS (SELECT key, value FROM json_each(:records)), "
        "tried(record, last_id, attempts) AS (SELECT record, max(CASE WHEN result <> 'skipped-already-issued' THEN id "
        "END), "
        " sum(result <> 'skipped-already-issued') FROM attempt WHERE job = :job GROUP BY record), "
        "held(record, id) AS (SELECT a.record, max(a.id) FROM attempt a WHERE a.job = :job AND a.result = 'issued' "
        " AND NOT EXISTS (SELECT 1 FROM releases q WHERE q.attempt_id = a.id) GROUP BY a.record) "
        "SELECT l.position, l.record, "
        " CASE WHEN h.id IS NOT NULL THEN 'issued' "
        "  WHEN t.last_id IS NULL THEN 'waiting' "
        "  WHEN r.kind = 'reissue' THEN 're-issued' "
        "  WHEN r.id IS NOT NULL THEN 'released' "
        "  WHEN a.result = 'unknown' THEN 'in-doubt' "
        "  WHEN a.result IN ('verify-failed', 'auth-failed', 'no-reply', 'swapped', 'no-card') THEN 'failed' "
        "  ELSE 'waiting' END, "
        " CASE WHEN h.id IS NOT NULL THEN i.uid WHEN r.id IS NOT NULL THEN '' WHEN a.result = 'unknown' "
        "  THEN coalesce(a.holder_uid, a.uid) ELSE coalesce(a.uid, '') END, "
        " coalesce(i.finished, r.released, a.finished, a.started, ''), "
        " coalesce(t.attempts, 0), "
        " coalesce(i.data_sha256, ''), "
        " coalesce(i.result, a.result, '') "
        "FROM list l LEFT JOIN tried t ON t.record = l.record LEFT JOIN attempt a ON a.id = t.last_id "
        "LEFT JOIN releases r ON r.attempt_id = a.id LEFT JOIN held h ON h.record = l.record "
        "LEFT JOIN attempt i ON i.id = h.id ORDER BY l.position");
}

std::vector<RecordStatus> RecordStates(Journal& journal, const QString& job, const std::vector<QString>& records) {
    QJsonArray list;
    for (const QString& record : records)
        list.append(record);
    QSqlQuery query(journal.Connection());
    query.setForwardOnly(true);
    query.prepare(RecordStatesQuery());
    query.bindValue(QStringLiteral(":records"), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    query.bindValue(QStringLiteral(":job"), job);
    if (!query.exec())
        throw JournalError("journal " + journal.Path() + ": " + query.lastError().text().toStdString());
    std::vector<RecordStatus> states;
    states.reserve(records.size());
    while (query.next())
        states.push_back({query.value(0).toInt(), query.value(1).toString(),
                          RecordStateFromName(query.value(2).toString().toStdString()), query.value(3).toString(),
                          query.value(4).toString(), query.value(5).toInt(), query.value(6).toString(),
                          ResultFromName(query.value(7).toString().toStdString())});
    return states;
}

} // namespace cardrw::issuance
