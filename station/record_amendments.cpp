#include "station/record_amendments.h"

#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "station/rule_refusals.h"

#include <QCoreApplication>

namespace cardrw::station {

using issuance::Journal;
using issuance::JournalError;

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct RecordAmendmentText {
    Q_DECLARE_TR_FUNCTIONS(RecordAmendments)
};

JournalAnswer Refused(const QString& why) {
    return {false, why};
}
} // namespace

JournalAnswer Amend(Amendment amendment, const std::string& journalPath, const QString& job, const QString& record,
                    const QString& reason, const QString& operatorName) {
    const bool reissue = amendment == Amendment::Reissue;
    const QString why = reason.trimmed();
    const QString who = operatorName.trimmed();
    if (const auto refused = AmendmentRefusal(reissue, why, who))
        return Refused(*refused);
    try {
        Journal journal(journalPath, Journal::Access::Amend);
        const auto done = reissue ? journal.Reissue(job, record, why, who) : journal.Release(job, record, why, who);
        if (!done)
            return Refused(
                reissue
                    ? RecordAmendmentText::tr("Nothing re-issued: %1 is not issued in job \"%2\".").arg(record, job)
                    : RecordAmendmentText::tr("Nothing released: %1 is not in doubt in job \"%2\".").arg(record, job));
        const QString& card = done->holderUid;
        return {true,
                reissue
                    ? RecordAmendmentText::tr("%1 goes to the next card presented; card %2 is journalled as replaced.")
                          .arg(record, card)
                    : RecordAmendmentText::tr("%1 is released: the next card presented may take it. Card %2 may still "
                                              "hold its data.")
                          .arg(record, card)};
    } catch (const JournalError& e) {
        return Refused(e.Message());
    }
}

namespace {
// The exports are files for a person to open: on Windows that is Excel, which needs the mark to read
// them as UTF-8. Elsewhere they stay the bytes cardrw-cli writes.
QString ForTheDesk(const QString& csv) {
#ifdef Q_OS_WIN
    return issuance::ForSpreadsheets(csv);
#else
    return csv;
#endif
}
} // namespace

JournalAnswer ExportIssuer(const std::string& journalPath, const QString& job, const QString& path) {
    try {
        Journal journal(journalPath, Journal::Access::Read);
        issuance::WriteNewFile(path.toStdString(), ForTheDesk(issuance::ExportCsv(journal, job)));
    } catch (const JournalError& e) {
        return Refused(e.Message());
    }
    return {true, RecordAmendmentText::tr("The cards of job \"%1\" were exported to %2.").arg(job, path)};
}

JournalAnswer ExportAudit(const std::string& journalPath, const QString& job, const QString& path) {
    try {
        Journal journal(journalPath, Journal::Access::Read);
        issuance::WriteNewFile(path.toStdString(),
                               ForTheDesk(issuance::AuditCsv(journal.Attempts(job), journal.Releases(job))));
    } catch (const JournalError& e) {
        return Refused(e.Message());
    }
    return {true, RecordAmendmentText::tr("The audit trail of job \"%1\" was exported to %2.").arg(job, path)};
}

} // namespace cardrw::station
