#include "issuance/csv_records.h"

#include "card/translated.h"

#include <algorithm>

namespace cardrw::issuance {

using card::Translated;

CsvParse ParseCsv(std::string_view text) {
    CsvParse parse;
    int line = 1;
    // Offsets count from the start of the text as given, a byte-order mark included.
    size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size()) {
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1; // a blank line
            ++line;
            continue;
        }
        CsvRecord record{line, {}, {}};
        bool recordDone = false;
        while (!recordDone) {
            std::string field;
            record.offsets.push_back(i);
            if (i < text.size() && text[i] == '"') {
                const int quoteLine = line;
                ++i;
                while (true) {
                    if (i >= text.size()) {
                        parse.error = Translated(QT_TRANSLATE_NOOP("cardrw", "a quoted field is not closed"));
                        parse.errorLine = quoteLine;
                        return parse;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n')
                        ++line;
                    field += text[i++];
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    parse.error = Translated(QT_TRANSLATE_NOOP("cardrw", "text after a closing quote"));
                    parse.errorLine = line;
                    return parse;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    if (text[i] == '"') {
                        parse.error = Translated(
                            QT_TRANSLATE_NOOP("cardrw", "a quote inside a field that does not start with one"));
                        parse.errorLine = line;
                        return parse;
                    }
                    field += text[i++];
                }
            }
            record.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            recordDone = true;
            if (i < text.size()) {
                i += text[i] == '\r' ? 2 : 1;
                ++line;
            }
        }
        parse.records.push_back(std::move(record));
    }
    return parse;
}

QString CsvField(const QString& value) {
    if (std::ranges::none_of(value, [](QChar c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }))
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::string_view TrimmedField(std::string_view field) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && blank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && blank(field.back()))
        field.remove_suffix(1);
    return field;
}

} // namespace cardrw::issuance
