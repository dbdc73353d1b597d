#include "operations/card_report_text.h"

#include "issuance/card_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cardrw {

using issuance::AttemptResult;

namespace {
QString ResultText(const CardReport& report) {
    return report.result ? QString::fromLatin1(issuance::ResultName(*report.result)) : "not-journalled";
}
} // namespace

QString CardReportLine(const CardReport& report) {
    QString line = (report.record.isEmpty() ? "-" : report.record) + " " + issuance::CardText(report.uid) + " " +
                   ResultText(report);
    if (!report.detail.isEmpty())
        line += ": " + report.detail;
    if (!report.issuedAt.isEmpty())
        line += " (issued " + report.issuedAt + ")";
    return line;
}

bool CardFailed(const CardReport& report) {
    return !report.result ||
           (*report.result != AttemptResult::Issued && *report.result != AttemptResult::SkippedAlreadyIssued);
}

QString CardReportJson(const CardReport& report) {
    QJsonObject object{
        {QStringLiteral("record"), report.record.isEmpty() ? QJsonValue() : report.record},
        {QStringLiteral("uid"), issuance::CardText(report.uid)},
        {QStringLiteral("result"), ResultText(report)},
    };
    if (!report.detail.isEmpty())
        object.insert(QStringLiteral("detail"), report.detail);
    if (!report.issuedAt.isEmpty())
        object.insert(QStringLiteral("issued_at"), report.issuedAt);
    if (!report.holders.empty()) {
        QJsonArray holders;
        for (const Uid& holder : report.holders)
            holders.append(issuance::CardText(holder));
        object.insert(QStringLiteral("in_doubt_on"), holders);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace cardrw
