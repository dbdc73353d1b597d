#pragma once

#include "issuance/journal.h"

#include <QString>

#include <string>
#include <vector>

namespace cardrw::issuance {

enum class ListingFormat { Text, Csv, Json };

// Every attempt, one per line (text, CSV with a header row) or one JSON array of objects.
QString FormatAttempts(const std::vector<AttemptRow>& attempts, ListingFormat format);

// For the issuer's own system: `record,uid,time,result,uid_decimal`, one line per record of the
// job in the order of its first attempt, each where RecordStates says it stands: an issued record
// with its card and the time, one in doubt ("unknown") with the cards that may hold it, one
// that failed with the card tried and the failure, one released or re-issued with no card (the
// audit keeps the card it was on). uid_decimal is the card's ten-digit number.
QString ExportCsv(Journal& journal, const QString& job);

// For an audit: every attempt (when it started), every release, overwritten issue and re-issue
// (when it was made), in the order they happened, with the operator, the reason and the detail:
// `time,event,job,record,uid,uid_decimal,result,finished,operator,reason,detail`.
QString AuditCsv(const std::vector<AttemptRow>& attempts, const std::vector<ReleaseRow>& releases);

// The CSV text with a UTF-8 byte-order mark first: Excel reads a CSV file as UTF-8 only with it
// (without, in the ANSI code page, GBK on a Chinese Windows, where every Chinese text comes out
// garbled). Scripts take the text without it.
QString ForSpreadsheets(const QString& csv);

// Writes `text` to a new file (through a temporary file, so a failure leaves nothing half
// written). An existing file is never replaced. Throws JournalError naming the file.
void WriteNewFile(const std::string& path, const QString& text);

} // namespace cardrw::issuance
