#include "issuance/issuance_file.h"

#include "card/file_io.h"
#include "card/translated.h"
#include "issuance/csv_records.h"
#include "issuance/layout.h"
#include "issuance/utf8_text.h"
#include "protocol/access_bits.h"
#include "protocol/hex_parse.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>

namespace cardrw::issuance {

using card::TranslatedText;

namespace {
// The match is exact, case included, and the first of several equal names wins.
std::optional<size_t> ColumnOf(const std::vector<std::string>& header, std::string_view name) {
    const auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end())
        return std::nullopt;
    return static_cast<size_t>(it - header.begin());
}

// Copies N bytes without looking at the size, so the vector must hold at least N. Callers pass
// what ParseHexBytes returned for the same count.
template <size_t N> std::array<uint8_t, N> ToArray(const std::vector<uint8_t>& bytes) {
    std::array<uint8_t, N> out{};
    std::copy_n(bytes.begin(), N, out.begin());
    return out;
}

// The header's verdict, shared by all rows. Which members count depends on the form of the file:
// `fields` with a layout, `data` when set, otherwise `blocks`. An empty `trailer` means the header
// names no key columns.
struct Columns {
    size_t record = 0;
    std::optional<size_t> data;
    std::array<size_t, 3> blocks{};
    std::optional<std::array<size_t, 3>> trailer; // key_a, access, key_b
    std::vector<size_t> fields;                   // with a layout: each field's column (constants: none)
};

// Stands in for a column index where a field takes none. It is the largest size_t, so it must be
// tested for before indexing a record.
constexpr size_t kNoColumn = static_cast<size_t>(-1);

// With a layout the record comes from its column, and every field's column must be there; a data
// column the layout does not take would be silently left off the card.
void ReadLayoutColumns(const CsvRecord& header, const Layout& layout, Columns& columns,
                       std::vector<FileProblem>& problems) {
    const auto& names = header.fields;
    if (const auto record = ColumnOf(names, layout.recordColumn))
        columns.record = *record;
    else
        //: %1 is the column's name in quotes, as the layout writes it.
        problems.push_back(
            {header.line,
             TranslatedText(QT_TRANSLATE_NOOP("cardrw", "missing column %1, which the layout names as the record"),
                            Quoted(layout.recordColumn))});
    for (const LayoutField& field : layout.fields) {
        if (field.type == FieldType::Constant) {
            columns.fields.push_back(kNoColumn);
        } else if (const auto column = ColumnOf(names, field.column)) {
            columns.fields.push_back(*column);
        } else {
            columns.fields.push_back(kNoColumn);
            //: %1 is the column's name in quotes, %2 the layout field's name in quotes, %3 the line of the
            //: layout file where that field is written.
            problems.push_back(
                {header.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "missing column %1, which the "
                                                                         "layout's field %2 (layout line "
                                                                         "%3) takes"),
                                             Quoted(field.column), Quoted(field.name), field.line)});
        }
    }
    for (const char* data : {"data", "block0", "block1", "block2"}) {
        const bool taken = std::any_of(layout.fields.begin(), layout.fields.end(),
                                       [&](const LayoutField& field) { return field.column == data; });
        if (ColumnOf(names, data) && !taken)
            //: %1 is 'data', 'block0', 'block1' or 'block2': a column of hexadecimal bytes in the list.
            problems.push_back(
                {header.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "column %1 beside a layout, which "
                                                                         "takes no such column: the layout "
                                                                         "says what is written; remove the "
                                                                         "column or name it in the layout"),
                                             Quoted(data))});
    }
}

// The row's 48 bytes: one 'data' column or three 'block' columns.
void ReadDataColumns(const CsvRecord& header, Columns& columns, std::vector<FileProblem>& problems) {
    const auto& names = header.fields;
    columns.data = ColumnOf(names, "data");
    const std::array<std::optional<size_t>, 3> blocks{ColumnOf(names, "block0"), ColumnOf(names, "block1"),
                                                      ColumnOf(names, "block2")};
    const auto blockCount = std::count_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.has_value(); });
    if (columns.data && blockCount > 0)
        //: 'data' and 'block0' to 'block2' are the names of columns as the list's header writes them.
        problems.push_back({header.line, TranslatedText(QT_TRANSLATE_NOOP(
                                             "cardrw", "columns 'data' and 'block0'..'block2' both given: use one or "
                                                       "the other"))});
    else if (!columns.data && blockCount < 3)
        problems.push_back(
            {header.line,
             blockCount == 0
                 ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "missing column 'data' (or columns 'block0', "
                                                              "'block1', 'block2'); a list of named columns "
                                                              "is issued through its layout"))
                 : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "missing column 'block0', 'block1' or 'block2': "
                                                              "all three are needed"))});
    else if (!columns.data)
        columns.blocks = {*blocks[0], *blocks[1], *blocks[2]};
}

// The columns the rows are read from, or the problems of the header.
std::optional<Columns> ReadHeader(const CsvRecord& header, const Layout* layout, std::vector<FileProblem>& problems) {
    const size_t before = problems.size();
    const auto& names = header.fields;
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::find(names.begin(), names.begin() + static_cast<long>(i), names[i]) !=
            names.begin() + static_cast<long>(i))
            problems.push_back({header.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "column %1 appears twice"),
                                                            Quoted(names[i]))});
    }
    Columns columns;
    if (layout) {
        ReadLayoutColumns(header, *layout, columns, problems);
    } else {
        if (const auto record = ColumnOf(names, "record"))
            columns.record = *record;
        else
            problems.push_back({header.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "missing column 'record'"))});
        ReadDataColumns(header, columns, problems);
    }

    const std::array<std::optional<size_t>, 3> trailer{ColumnOf(names, "key_a"), ColumnOf(names, "access"),
                                                       ColumnOf(names, "key_b")};
    const auto trailerCount =
        std::count_if(trailer.begin(), trailer.end(), [](const auto& c) { return c.has_value(); });
    if (trailerCount == 3)
        columns.trailer = std::array<size_t, 3>{*trailer[0], *trailer[1], *trailer[2]};
    else if (trailerCount > 0)
        problems.push_back({header.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "columns 'key_a', 'access' and "
                                                                                    "'key_b' go together: all three or "
                                                                                    "none"))});

    if (problems.size() != before)
        return std::nullopt;
    return columns;
}

// Upper-case digits with two places: 233 becomes 0xE9 and 10 becomes 0x0A.
std::string ByteText(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Where the byte `index` of a field's value lies in the file: a quoted field starts one byte later
// and doubles each quote it holds.
size_t OffsetInFile(std::string_view text, size_t fieldStart, std::string_view value, size_t index) {
    // Example: a field starting at byte 10 as "a""b" has the value a"b. Index 2, the b, has one
    // quote before it, so it lies at 10 + 1 + 2 + 1 = 14.
    if (fieldStart >= text.size() || text[fieldStart] != '"')
        return fieldStart + index;
    const auto quotes = static_cast<size_t>(std::count(value.begin(), value.begin() + static_cast<long>(index), '"'));
    return fieldStart + 1 + index + quotes;
}

// A problem at `offset` in the record `csv`, counted from the record's first byte.
FileProblem ProblemAt(std::string_view text, const CsvRecord& csv, size_t offset, QString message) {
    const TextPosition at = PositionFrom(text, csv.offsets.front(), {csv.line, 1}, offset);
    return {at.line, std::move(message), at.column};
}

// The record as it looks: Unicode's composed form, so that two spellings of one accent are one record.
std::string SameLookingForm(const std::string& record) {
    // An é written as the one code point U+00E9 and one written as e followed by U+0301 both come
    // out as U+00E9. The result serves as a comparison key; the row keeps the spelling of the
    // file.
    return QString::fromStdString(record).normalized(QString::NormalizationForm_C).toStdString();
}

// A record is what the issuer's own system and a spreadsheet get back in the export: one line of
// printable text that no spreadsheet takes for a formula.
void CheckRecordText(std::string_view text, const CsvRecord& csv, size_t column, std::vector<FileProblem>& problems) {
    // Blanks and tabs around the record are not part of it, as everywhere in the file.
    const std::string& value = csv.fields[column];
    const size_t start = value.find_first_not_of(" \t");
    if (start == std::string::npos)
        return;
    const size_t end = value.find_last_not_of(" \t") + 1;
    const auto at = [&](size_t index) { return OffsetInFile(text, csv.offsets[column], value, index); };
    if (std::string_view("=+-@").find(value[start]) != std::string_view::npos)
        //: %1 is the record's first character: =, +, - or @.
        problems.push_back(ProblemAt(text, csv, at(start),
                                     TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: starts with '%1', which a "
                                                                                "spreadsheet takes for the start of a "
                                                                                "formula"),
                                                    std::string(1, value[start]))));
    for (size_t i = start; i < end;) {
        const auto c = DecodeUtf8(value, i);
        if (c && IsControlOrLineBreak(c->code)) {
            //: %1 names the character by its code, such as U+0009.
            problems.push_back(
                ProblemAt(text, csv, at(i),
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: holds the control character "
                                                                     "%1; a record is one line of printable "
                                                                     "text"),
                                         CodePointText(c->code))));
            return;
        }
        if (c && IsInvisible(c->code)) {
            //: %1 names the character by its code, such as U+200B.
            problems.push_back(
                ProblemAt(text, csv, at(i),
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: holds the invisible character "
                                                                     "%1; two records could then look the "
                                                                     "same"),
                                         CodePointText(c->code))));
            return;
        }
        if (c && IsOtherSpace(c->code)) {
            //: %1 names the character by its code, such as U+00A0.
            problems.push_back(
                ProblemAt(text, csv, at(i),
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: holds the space character "
                                                                     "%1, not the plain blank; two records "
                                                                     "could then look the same"),
                                         CodePointText(c->code))));
            return;
        }
        i += c ? c->size : 1;
    }
}

// Each field of the layout encoded into its sector; the bytes no field names hold the fill.
void ReadLaidOutData(std::string_view text, const CsvRecord& csv, const Layout& layout, const Columns& columns,
                     IssuanceRow& row, std::vector<FileProblem>& problems) {
    for (const int sector : layout.Sectors()) {
        SectorData fill;
        fill.fill(layout.fill);
        row.sectors.emplace(sector, fill);
    }
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const LayoutField& field = layout.fields[i];
        const size_t column = columns.fields[i];
        const Encoded encoded = EncodeField(field, column == kNoColumn ? std::string_view{} : csv.fields[column]);
        if (!encoded.problem.isEmpty()) {
            // "%1: %2" is already a text of card work (a file's name, then its fault): one translation serves both.
            problems.push_back(
                ProblemAt(text, csv, csv.offsets[column],
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), field.name, encoded.problem)));
            continue;
        }
        std::copy(encoded.bytes.begin(), encoded.bytes.end(), row.sectors[field.sector].begin() + field.Start());
    }
}

// The row's record, trimmed: printable, not empty, and on no other row, in any spelling of its accents.
void ReadRecord(std::string_view text, const CsvRecord& csv, size_t column, std::map<std::string, int>& seen,
                IssuanceRow& row, std::vector<FileProblem>& problems) {
    const int line = csv.line;
    // The parse works on the file's bytes; the row keeps its record as text.
    const std::string record(TrimmedField(csv.fields[column]));
    row.record = QString::fromStdString(record);
    CheckRecordText(text, csv, column, problems);
    if (record.empty()) {
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: empty"))});
    } else if (const auto [it, inserted] = seen.emplace(SameLookingForm(record), line); !inserted) {
        // Composed and decomposed accents are one text to the eye: "café" twice.
        if (it->first == record)
            //: %1 is the record in quotes, %2 the line of the list that already holds it.
            problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: %1 already on line %2"),
                                                     Quoted(record), it->second)});
        else
            //: %1 is the record in quotes, %2 the line of the list that already holds it.
            problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "record: %1 already on line %2 (the "
                                                                                 "same text, its accents written "
                                                                                 "otherwise)"),
                                                     Quoted(record), it->second)});
    }
}

// Without a layout: the 48 bytes of the 'data' column, or of the three 'block' columns.
void ReadDataBytes(const CsvRecord& csv, const Columns& columns, IssuanceRow& row, std::vector<FileProblem>& problems) {
    const int line = csv.line;
    if (columns.data) {
        const std::string& text = csv.fields[*columns.data];
        if (const auto bytes = ParseHexBytes(text, 48))
            row.data = ToArray<48>(*bytes);
        else
            problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "data: %1 is not 48 bytes of "
                                                                                 "hexadecimal digits"),
                                                     Quoted(text))});
        return;
    }
    for (size_t block = 0; block < 3; ++block) {
        const std::string& text = csv.fields[columns.blocks[block]];
        const std::string column = "block" + std::to_string(block);
        if (const auto bytes = ParseHexBytes(text, 16))
            std::copy(bytes->begin(), bytes->end(), row.data.begin() + static_cast<long>(block * 16));
        else
            //: %1 is the column's name: block0, block1 or block2.
            problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1: %2 is not 16 bytes of "
                                                                                 "hexadecimal digits"),
                                                     column, Quoted(text))});
    }
}

// A key of 12 hexadecimal digits, or the problem `refusal` says of the cell.
void ReadKey(const std::string& cell, const char* refusal, int line, Key& key, std::vector<FileProblem>& problems) {
    if (const auto bytes = ParseHex(TrimmedField(cell), 6, HexGaps::None))
        key = ToArray<6>(*bytes);
    else
        problems.push_back({line, TranslatedText(refusal, Quoted(cell))});
}

// Access bytes of 8 hexadecimal digits that are well formed and leave the trailer writable.
void ReadAccess(const std::string& cell, int line, AccessBytes& access, std::vector<FileProblem>& problems) {
    const auto bytes = ParseHex(TrimmedField(cell), 4, HexGaps::None);
    if (!bytes) {
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "access: %1 is not 8 hexadecimal digits"),
                                                 Quoted(cell))});
        return;
    }
    access = ToArray<4>(*bytes);
    if (!AccessBytesValid(access))
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "access: %1 is malformed: its "
                                                                             "inverted copies do not match"),
                                                 Quoted(cell))});
    else if (!AccessBytesKeepTrailerWritable(access))
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "access: %1 would leave the "
                                                                             "sector trailer unwritable by "
                                                                             "any key"),
                                                 Quoted(cell))});
}

// The keys and access bytes of the row's trailer columns: all three cells filled, or none.
void ReadTrailer(const CsvRecord& csv, const std::array<size_t, 3>& trailerColumns, IssuanceRow& row,
                 std::vector<FileProblem>& problems) {
    const int line = csv.line;
    const auto& [keyAColumn, accessColumn, keyBColumn] = trailerColumns;
    const std::string& keyA = csv.fields[keyAColumn];
    const std::string& access = csv.fields[accessColumn];
    const std::string& keyB = csv.fields[keyBColumn];
    const int filled = !TrimmedField(keyA).empty() + !TrimmedField(access).empty() + !TrimmedField(keyB).empty();
    if (filled == 0)
        return;
    if (filled != 3) {
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "key_a, access and key_b: fill all "
                                                                             "three or leave all three empty"))});
        return;
    }
    TrailerValues trailer;
    ReadKey(keyA, QT_TRANSLATE_NOOP("cardrw", "key_a: %1 is not a key of 12 hexadecimal digits"), line, trailer.keyA,
            problems);
    ReadAccess(access, line, trailer.access, problems);
    ReadKey(keyB, QT_TRANSLATE_NOOP("cardrw", "key_b: %1 is not a key of 12 hexadecimal digits"), line, trailer.keyB,
            problems);
    row.trailer = trailer;
}

void ReadRow(std::string_view text, const CsvRecord& csv, const Columns& columns, const Layout* layout,
             size_t columnCount, std::map<std::string, int>& seen, std::vector<FileProblem>& problems,
             std::vector<IssuanceRow>& rows) {
    if (csv.fields.size() != columnCount) {
        //: %1 counts the fields of the row, %2 the columns of the header row.
        problems.push_back({csv.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 fields where the header has %2"),
                                                     csv.fields.size(), columnCount)});
        return;
    }
    const size_t before = problems.size();
    IssuanceRow row;
    row.line = csv.line;
    ReadRecord(text, csv, columns.record, seen, row, problems);
    if (layout)
        ReadLaidOutData(text, csv, *layout, columns, row, problems);
    else
        ReadDataBytes(csv, columns, row, problems);
    if (columns.trailer)
        ReadTrailer(csv, *columns.trailer, row, problems);
    if (problems.size() == before)
        rows.push_back(std::move(row));
}
} // namespace

std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text, size_t count) {
    return ParseHex(TrimmedField(text), count, HexGaps::AllOrNone);
}

// True when at least one key can still write some part of the trailer: key A, the access bytes or
// key B. Bytes that do not decode count as not writable.
bool AccessBytesKeepTrailerWritable(const AccessBytes& access) {
    const auto conditions = DecodeAccessBits(access);
    if (!conditions)
        return false;
    // Conditions 0 to 2 belong to the data blocks, 3 to the trailer.
    const uint8_t trailer = (*conditions)[3];
    const TrailerRights rights = TrailerRightsFor(trailer);
    // Key B grants nothing while the trailer lets it be read.
    const bool keyBCounts = !KeyBIsReadable(trailer);
    // One right is enough. If writing is granted to key B alone and key B can be read, the result
    // is false.
    for (const KeyRight& right : {rights.writeKeyA, rights.writeAccess, rights.writeKeyB}) {
        if (right.keyA || (right.keyB && keyBCounts))
            return true;
    }
    return false;
}

std::vector<QString> IssuanceFile::Records() const {
    std::vector<QString> records;
    records.reserve(rows.size());
    for (const auto& row : rows)
        records.push_back(row.record);
    return records;
}

IssuanceFile ParseIssuanceFile(std::string_view text, const Layout* layout) {
    IssuanceFile file;
    // The offsets ascend: each is placed counting on from the one before.
    std::optional<size_t> from;
    TextPosition place;
    for (const size_t offset : InvalidUtf8PerLine(text)) {
        place = from ? PositionFrom(text, *from, place, offset) : PositionAt(text, offset);
        from = offset;
        //: %1 is the first byte that is not UTF-8, such as 0xB5.
        file.problems.push_back(
            {place.line,
             TranslatedText(QT_TRANSLATE_NOOP("cardrw", "not UTF-8 text (byte %1): save the file as UTF-8"),
                            ByteText(static_cast<uint8_t>(text[offset]))),
             place.column});
    }
    const CsvParse csv = ParseCsv(text);
    if (!csv.error.empty()) {
        file.problems.push_back({csv.errorLine, QString::fromStdString(csv.error)});
        return file;
    }
    if (csv.records.empty()) {
        file.problems.push_back({0, TranslatedText(QT_TRANSLATE_NOOP(
                                        "cardrw", "the file is empty: a header row and one row per card are needed"))});
        return file;
    }
    const auto columns = ReadHeader(csv.records.front(), layout, file.problems);
    if (!columns)
        return file;
    if (csv.records.size() == 1)
        file.problems.push_back(
            {0, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the file has a header row but no rows"))});

    std::map<std::string, int> seen;
    for (size_t i = 1; i < csv.records.size(); ++i)
        ReadRow(text, csv.records[i], *columns, layout, csv.records.front().fields.size(), seen, file.problems,
                file.rows);
    if (!file.problems.empty())
        file.rows.clear();
    return file;
}

IssuanceFile LoadIssuanceFile(const std::string& path, const Layout* layout) {
    const auto text = card::ReadSmallFile(path, kMaxListFileBytes);
    if (!text) {
        IssuanceFile file;
        file.problems.push_back({0, QString::fromStdString(text.error())});
        return file;
    }
    return ParseIssuanceFile(std::string_view(text->constData(), static_cast<size_t>(text->size())), layout);
}

std::map<int, SectorData> RowSectors(const IssuanceRow& row, int jobSector) {
    if (!row.sectors.empty())
        return row.sectors;
    return {{jobSector, row.data}};
}

QString ProblemText(const FileProblem& problem) {
    if (problem.line == 0)
        return problem.message;
    if (problem.column > 0)
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "line %1, column %2: %3"), problem.line, problem.column,
                              problem.message);
    return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "line %1: %2"), problem.line, problem.message);
}

} // namespace cardrw::issuance
