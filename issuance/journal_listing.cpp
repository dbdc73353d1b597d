#include "issuance/journal_listing.h"

#include "card/file_io.h"
#include "issuance/csv_records.h"
#include "issuance/record_states.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace cardrw::issuance {

namespace {
QString TimeOf(const AttemptRow& row) {
    return row.finished.isEmpty() ? row.started : row.finished;
}

// The card that may hold the record, for an attempt in doubt that was not released.
QString InDoubtOn(const AttemptRow& row) {
    return row.result == AttemptResult::Unknown && row.releasedBy.isEmpty() ? row.Holder() : QString();
}

QString Note(const AttemptRow& row) {
    if (!row.releasedBy.isEmpty())
        return (row.releaseKind == ReleaseKind::Reissue ? "re-issued " : "released ") + row.releasedAt +
               (row.releasedByOperator.isEmpty() ? QString() : " by " + row.releasedByOperator) + ": " + row.releasedBy;
    if (row.result == AttemptResult::Unknown)
        return "in doubt on " + row.Holder();
    if (!row.replyUid.isEmpty())
        return "the reader answered for card " + row.replyUid;
    return {};
}

QString KeysText(const AttemptRow& row) {
    return row.keysUnknown ? "unknown" : (row.keysChanged ? "changed" : "-");
}

// Columns are as wide in UTF-8 bytes as the listing has always counted them.
qsizetype Width(const QString& text) {
    return text.toUtf8().size();
}

QString Padded(const QString& text, qsizetype width) {
    return text + QString(std::max<qsizetype>(0, width - Width(text)), QLatin1Char(' '));
}
} // namespace

QString FormatAttempts(const std::vector<AttemptRow>& attempts, ListingFormat format) {
    QString out;
    switch (format) {
    case ListingFormat::Json: {
        QJsonArray array;
        for (const AttemptRow& a : attempts) {
            QJsonObject object{
                {QStringLiteral("job"), a.job},
                {QStringLiteral("record"), a.record},
                {QStringLiteral("uid"), a.uid},
                {QStringLiteral("sector"), a.sector},
                {QStringLiteral("started"), a.started},
                {QStringLiteral("finished"), a.finished.isEmpty() ? QJsonValue() : a.finished},
                {QStringLiteral("result"), QString::fromLatin1(ResultName(a.result))},
                {QStringLiteral("data_sha256"), a.dataSha256.isEmpty() ? QJsonValue() : a.dataSha256},
                {QStringLiteral("keys_changed"), a.keysChanged},
                {QStringLiteral("port"), a.port},
            };
            if (!a.replyUid.isEmpty())
                object.insert(QStringLiteral("reply_uid"), a.replyUid);
            object.insert(QStringLiteral("keys_unknown"), a.keysUnknown);
            if (!InDoubtOn(a).isEmpty())
                object.insert(QStringLiteral("in_doubt_on"), InDoubtOn(a));
            if (!a.detail.isEmpty())
                object.insert(QStringLiteral("detail"), a.detail);
            if (!a.releasedBy.isEmpty())
                object.insert(QStringLiteral("release"),
                              QJsonObject{{QStringLiteral("reason"), a.releasedBy},
                                          {QStringLiteral("time"), a.releasedAt},
                                          {QStringLiteral("holder"), a.Holder()},
                                          {QStringLiteral("kind"), QString::fromLatin1(ReleaseKindName(a.releaseKind))},
                                          {QStringLiteral("operator"), a.releasedByOperator}});
            if (!a.operatorName.isEmpty())
                object.insert(QStringLiteral("operator"), a.operatorName);
            if (!a.sectors.isEmpty()) {
                QJsonArray sectors;
                for (const QString& sector : a.sectors.split(QLatin1Char(',')))
                    sectors.append(sector.toInt());
                object.insert(QStringLiteral("sectors"), sectors);
            }
            array.append(object);
        }
        // One line, as every JSON answer of cardrw-cli.
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) + "\n";
    }
    case ListingFormat::Csv:
        out = "job,record,uid,reply_uid,sector,started,finished,result,data_sha256,keys_changed,port,keys_unknown,"
              "in_doubt_on,detail,released,release_reason,release_kind,operator,release_operator,sectors\r\n";
        for (const AttemptRow& a : attempts) {
            out += CsvField(a.job) + "," + CsvField(a.record) + "," + a.uid + "," + a.replyUid + "," +
                   QString::number(a.sector) + "," + a.started + "," + a.finished + "," +
                   QString::fromLatin1(ResultName(a.result)) + "," + a.dataSha256 + "," + (a.keysChanged ? "1" : "0") +
                   "," + CsvField(a.port) + "," + (a.keysUnknown ? "1" : "0") + "," + InDoubtOn(a) + "," +
                   CsvField(a.detail) + "," + a.releasedAt + "," + CsvField(a.releasedBy) + "," +
                   (a.releasedBy.isEmpty() ? QString() : QString::fromLatin1(ReleaseKindName(a.releaseKind))) + "," +
                   CsvField(a.operatorName) + "," + CsvField(a.releasedByOperator) + "," + CsvField(a.sectors) + "\r\n";
        }
        return out;
    case ListingFormat::Text:
        qsizetype jobWidth = 3, recordWidth = 6;
        for (const AttemptRow& a : attempts) {
            jobWidth = std::max(jobWidth, Width(a.job));
            recordWidth = std::max(recordWidth, Width(a.record));
        }
        out = Padded("job", jobWidth) + "  " + Padded("record", recordWidth) + "  uid       " + Padded("result", 22) +
              "  time                      keys     note\n";
        for (const AttemptRow& a : attempts) {
            out += Padded(a.job, jobWidth) + "  " + Padded(a.record, recordWidth) + "  " + Padded(a.uid, 8) + "  " +
                   Padded(QString::fromLatin1(ResultName(a.result)), 22) + "  " + Padded(TimeOf(a), 24) + "  " +
                   Padded(KeysText(a), 7) + "  " + Note(a) + "\n";
        }
        return out;
    }
    return out;
}

QString ExportCsv(Journal& journal, const QString& job) {
    std::vector<QString> records;
    std::set<QString> seen;
    for (const AttemptRow& a : journal.Attempts(job))
        if (seen.insert(a.record).second)
            records.push_back(a.record);
    QString out = "record,uid,time,result,uid_decimal\r\n";
    for (const RecordStatus& status : RecordStates(journal, job, records)) {
        QString result;
        switch (status.state) {
        case RecordState::Issued:
            result = "issued";
            break;
        case RecordState::InDoubt:
            result = "unknown";
            break;
        case RecordState::Released:
            result = "released";
            break;
        case RecordState::Reissued:
            result = "re-issued";
            break;
        case RecordState::Failed:
        case RecordState::Waiting:
            result = status.lastResult ? QString::fromLatin1(ResultName(*status.lastResult)) : "waiting";
            break;
        }
        out += CsvField(status.record) + "," + status.uid + "," + status.time + "," + result + "," +
               UidsTenDigits(status.uid) + "\r\n";
    }
    return out;
}

QString AuditCsv(const std::vector<AttemptRow>& attempts, const std::vector<ReleaseRow>& releases) {
    const auto attemptLine = [](const AttemptRow& a) {
        const QString uid = a.result == AttemptResult::Unknown ? a.Holder() : a.uid;
        return a.started + ",attempt," + CsvField(a.job) + "," + CsvField(a.record) + "," + uid + "," +
               UidsTenDigits(uid) + "," + QString::fromLatin1(ResultName(a.result)) + "," + a.finished + "," +
               CsvField(a.operatorName) + ",," + CsvField(a.detail) + "\r\n";
    };
    const auto releaseLine = [](const ReleaseRow& r) {
        return r.released + "," + QString::fromLatin1(ReleaseKindName(r.kind)) + "," + CsvField(r.job) + "," +
               CsvField(r.record) + "," + r.holderUid + "," + UidsTenDigits(r.holderUid) + ",,," +
               CsvField(r.operatorName) + "," + CsvField(r.reason) + ",\r\n";
    };
    // Both lists are in the order they were journalled; merged by time (UTC, one fixed format, so
    // the text sorts as they happened). Within one millisecond a release comes before a later
    // attempt at its own record, which it made possible, and after any other.
    const auto releaseFirst = [](const ReleaseRow& r, const AttemptRow& a) {
        return r.released < a.started || (r.released == a.started && r.record == a.record && a.id > r.attemptId);
    };
    QString out = "time,event,job,record,uid,uid_decimal,result,finished,operator,reason,detail\r\n";
    auto attempt = attempts.begin();
    auto release = releases.begin();
    while (attempt != attempts.end() || release != releases.end()) {
        if (release != releases.end() && (attempt == attempts.end() || releaseFirst(*release, *attempt)))
            out += releaseLine(*release++);
        else
            out += attemptLine(*attempt++);
    }
    return out;
}

QString ForSpreadsheets(const QString& csv) {
    return QChar(0xFEFF) + csv;
}

void WriteNewFile(const std::string& path, const QString& text) {
    if (const auto why = card::SaveWhole(path, text.toUtf8(), card::Replace::No))
        throw JournalError(*why);
}

} // namespace cardrw::issuance
