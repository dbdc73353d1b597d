#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

// One record of a CSV text and the line it starts on (1-based), so problems can name it.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
    std::vector<size_t> offsets; // where each field starts in the text, its opening quote included
};

struct CsvParse {
    std::vector<CsvRecord> records;
    std::string error; // empty when the text is well-formed
    int errorLine = 0;
};

// RFC 4180: fields separated by commas, records by CRLF or LF, a field in double quotes may hold
// commas, line breaks and doubled quotes. A UTF-8 byte-order mark and blank lines are skipped.
CsvParse ParseCsv(std::string_view text);

// One field for a CSV file: quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString& value);

// A field without the blanks and tabs at either end, as a list's record names, numbers and keys are read.
std::string_view TrimmedField(std::string_view field);

} // namespace cardrw::issuance
