#include "issuance/changed_records.h"

#include "card/translated.h"
#include "issuance/data_digest.h"
#include "reader/failure.h"

#include <QStringList>

#include <map>

namespace cardrw::issuance {

std::vector<std::string> ChangedRecords(Journal& journal, const IssuanceFile& file, const std::string& job,
                                        int sector) {
    std::map<std::string, std::string> issued;
    for (const AttemptRow& attempt : journal.Attempts(job))
        if (attempt.result == AttemptResult::Issued)
            issued[attempt.record] = attempt.dataSha256;
    std::vector<std::string> changed;
    for (const IssuanceRow& row : file.rows) {
        const auto it = issued.find(row.record);
        if (it != issued.end() && !it->second.empty() && it->second != SectorsSha256(RowSectors(row, sector)))
            changed.push_back(
                card::Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: record %2"), row.line, row.record));
    }
    return changed;
}

void RefuseChangedRecords(Journal& journal, const IssuanceFile& file, const std::string& job, int sector) {
    const std::vector<std::string> changed = ChangedRecords(journal, file, job, sector);
    if (changed.empty())
        return;
    QStringList lines;
    for (const std::string& line : changed)
        lines << QString::fromStdString(line);
    const char* const text =
        changed.size() == 1 ? QT_TRANSLATE_NOOP("cardrw", "%1: job '%2' issued this record with other data than the "
                                                          "list holds now; nothing was written (a changed list is a "
                                                          "new job: give it another name)\n  %3")
                            : QT_TRANSLATE_NOOP("cardrw", "%1: job '%2' issued these records with other data than the "
                                                          "list holds now; nothing was written (a changed list is a "
                                                          "new job: give it another name)\n  %3");
    throw Failure{Outcome::BadArgument,
                  card::TranslatedText(text, journal.Path(), job, lines.join(QStringLiteral("\n  ")))};
}

} // namespace cardrw::issuance
