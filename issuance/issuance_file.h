#pragma once

#include "issuance/card_values.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

struct Layout;

// One card's worth of an issuance file.
struct IssuanceRow {
    int line = 0;                         // where the row starts in the file
    QString record;                       // the issuer's id for the card, unique in the file
    SectorData data{};                    // without a layout: the 48 bytes for the job's sector
    std::map<int, SectorData> sectors{};  // with a layout: every sector it writes
    std::optional<TrailerValues> trailer; // keys and access bytes to write after the data
};

struct FileProblem {
    int line = 0; // 0 when the problem is the file itself
    QString message;
    int column = 0; // in characters from 1, when the problem is one spot of the line
};

// The row's bytes by sector, in the order of their sectors: a layout's sectors, or `jobSector`
// for a row of data columns.
std::map<int, SectorData> RowSectors(const IssuanceRow& row, int jobSector);

// A whole file is taken or refused: `rows` is filled only when `problems` is empty.
struct IssuanceFile {
    std::vector<IssuanceRow> rows;
    std::vector<FileProblem> problems;
    bool Accepted() const { return problems.empty(); }
    std::vector<QString> Records() const;
};

// Header row with a `record` column and either `data` (48 bytes) or `block0`, `block1`, `block2`
// (16 bytes each), hexadecimal with or without one blank between bytes; optional `key_a`,
// `access`, `key_b` (12, 8 and 12 hexadecimal digits, all three columns or none, and in each row
// all three filled or all three empty). The file must be UTF-8 (a byte-order mark is allowed), and a
// record one line of printable text that no spreadsheet would take for a formula (it may not start
// with =, +, - or @). Every problem of the file is listed.
// With a layout, the record comes from the layout's record column and the sectors' bytes from its
// fields' columns, each cell checked against its field; there are no data columns.
IssuanceFile ParseIssuanceFile(std::string_view text, const Layout* layout = nullptr);

// A list of a quarter of a gigabyte is millions of cards; a bound keeps a wrong file from filling memory.
inline constexpr size_t kMaxListFileBytes = 256 << 20;

// The same for a file on disk; a file that cannot be read is one problem.
IssuanceFile LoadIssuanceFile(const std::string& path, const Layout* layout = nullptr);

// "line 4: data: ...", "line 4, column 2: record: ..." or the message alone for line 0.
QString ProblemText(const FileProblem& problem);

// Exactly `count` bytes as hexadecimal digits, either run together or with one blank between
// bytes; blanks at both ends are ignored. Nothing for anything else.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text, size_t count);

// False when the access bytes' inverted copies disagree or no key could ever write the trailer again.
bool AccessBytesKeepTrailerWritable(const AccessBytes& access);

} // namespace cardrw::issuance
