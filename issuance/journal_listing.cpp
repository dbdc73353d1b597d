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
std::string TimeOf(const AttemptRow& row) {
    return row.finished.empty() ? row.started : row.finished;
}

// The card that may hold the record, for an attempt in doubt that was not released.
std::string InDoubtOn(const AttemptRow& row) {
    return row.result == AttemptResult::Unknown && row.releasedBy.empty() ? row.Holder() : "";
}

std::string Note(const AttemptRow& row) {
    if (!row.releasedBy.empty())
        return (row.releaseKind == ReleaseKind::Reissue ? "re-issued " : "released ") + row.releasedAt +
               (row.releasedByOperator.empty() ? "" : " by " + row.releasedByOperator) + ": " + row.releasedBy;
    if (row.result == AttemptResult::Unknown)
        return "in doubt on " + row.Holder();
    if (!row.replyUid.empty())
        return "the reader answered for card " + row.replyUid;
    return "";
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string KeysText(const AttemptRow& row) {
    return row.keysUnknown ? "unknown" : (row.keysChanged ? "changed" : "-");
}

std::string Padded(std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}
} // namespace

std::string FormatAttempts(const std::vector<AttemptRow>& attempts, ListingFormat format) {
    std::string out;
    switch (format) {
    case ListingFormat::Json: {
        QJsonArray array;
        for (const AttemptRow& a : attempts) {
            QJsonObject object{
                {QStringLiteral("job"), QString::fromStdString(a.job)},
                {QStringLiteral("record"), QString::fromStdString(a.record)},
                {QStringLiteral("uid"), QString::fromStdString(a.uid)},
                {QStringLiteral("sector"), a.sector},
                {QStringLiteral("started"), QString::fromStdString(a.started)},
                {QStringLiteral("finished"), a.finished.empty() ? QJsonValue() : QString::fromStdString(a.finished)},
                {QStringLiteral("result"),
                 QString::fromUtf8(ResultName(a.result).data(), static_cast<qsizetype>(ResultName(a.result).size()))},
                {QStringLiteral("data_sha256"),
                 a.dataSha256.empty() ? QJsonValue() : QString::fromStdString(a.dataSha256)},
                {QStringLiteral("keys_changed"), a.keysChanged},
                {QStringLiteral("port"), QString::fromStdString(a.port)},
            };
            if (!a.replyUid.empty())
                object.insert(QStringLiteral("reply_uid"), QString::fromStdString(a.replyUid));
            object.insert(QStringLiteral("keys_unknown"), a.keysUnknown);
            if (!InDoubtOn(a).empty())
                object.insert(QStringLiteral("in_doubt_on"), QString::fromStdString(InDoubtOn(a)));
            if (!a.detail.empty())
                object.insert(QStringLiteral("detail"), QString::fromStdString(a.detail));
            if (!a.releasedBy.empty())
                object.insert(QStringLiteral("release"),
                              QJsonObject{{QStringLiteral("reason"), QString::fromStdString(a.releasedBy)},
                                          {QStringLiteral("time"), QString::fromStdString(a.releasedAt)},
                                          {QStringLiteral("holder"), QString::fromStdString(a.Holder())},
                                          {QStringLiteral("kind"), Text(ReleaseKindName(a.releaseKind))},
                                          {QStringLiteral("operator"), QString::fromStdString(a.releasedByOperator)}});
            if (!a.operatorName.empty())
                object.insert(QStringLiteral("operator"), QString::fromStdString(a.operatorName));
            if (!a.sectors.empty()) {
                QJsonArray sectors;
                for (const QString& sector : QString::fromStdString(a.sectors).split(QLatin1Char(',')))
                    sectors.append(sector.toInt());
                object.insert(QStringLiteral("sectors"), sectors);
            }
            array.append(object);
        }
        // One line, as every JSON answer of cardrw-cli.
        return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }
    case ListingFormat::Csv:
        out = "job,record,uid,reply_uid,sector,started,finished,result,data_sha256,keys_changed,port,keys_unknown,"
              "in_doubt_on,detail,released,release_reason,release_kind,operator,release_operator,sectors\r\n";
        for (const AttemptRow& a : attempts) {
            out += CsvField(a.job) + "," + CsvField(a.record) + "," + a.uid + "," + a.replyUid + "," +
                   std::to_string(a.sector) + "," + a.started + "," + a.finished + "," +
                   std::string(ResultName(a.result)) + "," + a.dataSha256 + "," + (a.keysChanged ? "1" : "0") + "," +
                   CsvField(a.port) + "," + (a.keysUnknown ? "1" : "0") + "," + InDoubtOn(a) + "," +
                   CsvField(a.detail) + "," + a.releasedAt + "," + CsvField(a.releasedBy) + "," +
                   (a.releasedBy.empty() ? "" : std::string(ReleaseKindName(a.releaseKind))) + "," +
                   CsvField(a.operatorName) + "," + CsvField(a.releasedByOperator) + "," + CsvField(a.sectors) + "\r\n";
        }
        return out;
    case ListingFormat::Text:
        size_t jobWidth = 3, recordWidth = 6;
        for (const AttemptRow& a : attempts) {
            jobWidth = std::max(jobWidth, a.job.size());
            recordWidth = std::max(recordWidth, a.record.size());
        }
        out = Padded("job", jobWidth) + "  " + Padded("record", recordWidth) + "  uid       " + Padded("result", 22) +
              "  time                      keys     note\n";
        for (const AttemptRow& a : attempts) {
            out += Padded(a.job, jobWidth) + "  " + Padded(a.record, recordWidth) + "  " + Padded(a.uid, 8) + "  " +
                   Padded(std::string(ResultName(a.result)), 22) + "  " + Padded(TimeOf(a), 24) + "  " +
                   Padded(KeysText(a), 7) + "  " + Note(a) + "\n";
        }
        return out;
    }
    return out;
}

std::string ExportCsv(Journal& journal, const std::string& job) {
    std::vector<std::string> records;
    std::set<std::string> seen;
    for (const AttemptRow& a : journal.Attempts(job))
        if (seen.insert(a.record).second)
            records.push_back(a.record);
    std::string out = "record,uid,time,result,uid_decimal\r\n";
    for (const RecordStatus& status : RecordStates(journal, job, records)) {
        std::string result;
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
            result = status.lastResult ? std::string(ResultName(*status.lastResult)) : "waiting";
            break;
        }
        out += CsvField(status.record) + "," + status.uid + "," + status.time + "," + result + "," +
               UidsTenDigits(status.uid) + "\r\n";
    }
    return out;
}

std::string AuditCsv(const std::vector<AttemptRow>& attempts, const std::vector<ReleaseRow>& releases) {
    const auto attemptLine = [](const AttemptRow& a) {
        const std::string uid = a.result == AttemptResult::Unknown ? a.Holder() : a.uid;
        return a.started + ",attempt," + CsvField(a.job) + "," + CsvField(a.record) + "," + uid + "," +
               UidsTenDigits(uid) + "," + std::string(ResultName(a.result)) + "," + a.finished + "," +
               CsvField(a.operatorName) + ",," + CsvField(a.detail) + "\r\n";
    };
    const auto releaseLine = [](const ReleaseRow& r) {
        return r.released + "," + std::string(ReleaseKindName(r.kind)) + "," + CsvField(r.job) + "," +
               CsvField(r.record) + "," + r.holderUid + "," + UidsTenDigits(r.holderUid) + ",,," +
               CsvField(r.operatorName) + "," + CsvField(r.reason) + ",\r\n";
    };
    // Both lists are in the order they were journalled; merged by time (UTC, one fixed format, so
    // the text sorts as they happened). Within one millisecond a release comes before a later
    // attempt at its own record, which it made possible, and after any other.
    const auto releaseFirst = [](const ReleaseRow& r, const AttemptRow& a) {
        return r.released < a.started || (r.released == a.started && r.record == a.record && a.id > r.attemptId);
    };
    std::string out = "time,event,job,record,uid,uid_decimal,result,finished,operator,reason,detail\r\n";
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

void WriteNewFile(const std::string& path, const std::string& text) {
    if (const auto why = card::SaveWhole(path, QByteArray::fromStdString(text), card::Replace::No))
        throw JournalError(*why);
}

} // namespace cardrw::issuance
