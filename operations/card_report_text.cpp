#include "operations/card_report_text.h"

#include "protocol/hex_digits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cardrw {

using issuance::AttemptResult;

namespace {
std::string ResultText(const CardReport& report) {
    return report.result ? std::string(issuance::ResultName(*report.result)) : "not-journalled";
}
} // namespace

std::string CardReportLine(const CardReport& report) {
    std::string line =
        (report.record.empty() ? "-" : report.record) + " " + UidText(report.uid) + " " + ResultText(report);
    if (!report.detail.empty())
        line += ": " + report.detail;
    if (!report.issuedAt.empty())
        line += " (issued " + report.issuedAt + ")";
    return line;
}

bool CardFailed(const CardReport& report) {
    return !report.result ||
           (*report.result != AttemptResult::Issued && *report.result != AttemptResult::SkippedAlreadyIssued);
}

std::string CardReportJson(const CardReport& report) {
    QJsonObject object{
        {QStringLiteral("record"), report.record.empty() ? QJsonValue() : QString::fromStdString(report.record)},
        {QStringLiteral("uid"), QString::fromStdString(UidText(report.uid))},
        {QStringLiteral("result"), QString::fromStdString(ResultText(report))},
    };
    if (!report.detail.empty())
        object.insert(QStringLiteral("detail"), QString::fromStdString(report.detail));
    if (!report.issuedAt.empty())
        object.insert(QStringLiteral("issued_at"), QString::fromStdString(report.issuedAt));
    if (!report.holders.empty()) {
        QJsonArray holders;
        for (const Uid& holder : report.holders)
            holders.append(QString::fromStdString(UidText(holder)));
        object.insert(QStringLiteral("in_doubt_on"), holders);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace cardrw
