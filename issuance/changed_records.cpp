#include "issuance/changed_records.h"

#include "card/translated.h"
#include "issuance/data_digest.h"
#include "reader/failure.h"

#include <QStringList>

#include <map>

namespace cardrw::issuance {

QStringList ChangedRecords(Journal& journal, const IssuanceFile& file, const QString& job, int sector) {
    std::map<QString, QString> issued;
    for (const AttemptRow& attempt : journal.Attempts(job))
        if (attempt.result == AttemptResult::Issued)
            issued[attempt.record] = attempt.dataSha256;
    QStringList changed;
    for (const IssuanceRow& row : file.rows) {
        const auto it = issued.find(row.record);
        if (it != issued.end() && !it->second.isEmpty() && it->second != SectorsSha256(RowSectors(row, sector)))
            changed << card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "line %1: record %2"), row.line, row.record);
    }
    return changed;
}

void RefuseChangedRecords(Journal& journal, const IssuanceFile& file, const QString& job, int sector) {
    const QStringList changed = ChangedRecords(journal, file, job, sector);
    if (changed.isEmpty())
        return;
    const char* const text =
        changed.size() == 1 ? QT_TRANSLATE_NOOP("cardrw", "%1: job '%2' issued this record with other data than the "
                                                          "list holds now; nothing was written (a changed list is a "
                                                          "new job: give it another name)\n  %3")
                            : QT_TRANSLATE_NOOP("cardrw", "%1: job '%2' issued these records with other data than the "
                                                          "list holds now; nothing was written (a changed list is a "
                                                          "new job: give it another name)\n  %3");
    throw Failure{Outcome::BadArgument,
                  card::TranslatedText(text, journal.Path(), job, changed.join(QStringLiteral("\n  ")))};
}

} // namespace cardrw::issuance
