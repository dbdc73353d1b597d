#pragma once

// A card layout: which column of an issuer's list goes to which bytes of the card, and how it is
// encoded. The file is JSON:
//     {"cardrw_layout": 1, "record": "employee", "fill": "00",
//      "fields": [{"name": "Name", "column": "name", "sector": 1, "block": 0, "offset": 4,
//                  "length": 12, "type": "text", "charset": "gb18030", "pad": "00"}, ...]}
// Every sector a field names is written whole: the bytes no field names take the fill.

#include "issuance/issuance_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

enum class FieldType {
    Text,     // the cell's characters in `charset`, padded with `pad`; too long is refused
    Unsigned, // a whole number 0 or more, in `order`
    Signed,   // a whole number, two's complement, in `order` (big or little endian)
    Date,     // YYYY-MM-DD or YYYYMMDD, as four BCD bytes 20 27 12 31
    Value,    // a value block: the whole block holds the number and `address`
    Hex,      // the cell's bytes as hexadecimal digits, exactly `length` of them
    Constant, // `constant`, the same on every card; no column
};

enum class Charset { Utf8, Gb18030, Ascii };
enum class ByteOrder { Big, Little, Bcd };

struct LayoutField {
    std::string name;   // what the field is called in previews and problems; the column by default
    std::string column; // empty for a constant
    int sector = 1;
    int block = 0;  // 0 to 2 within the sector
    int offset = 0; // in the block; a field may run on into the next block of its sector
    int length = 1;
    FieldType type = FieldType::Text;
    Charset charset = Charset::Utf8;
    uint8_t pad = 0x00;
    ByteOrder order = ByteOrder::Big;
    uint8_t address = 0;
    std::vector<uint8_t> constant;
    int line = 0; // where the field's object starts in the layout file

    // Where the field starts in its sector's 48 data bytes.
    int Start() const { return block * 16 + offset; }
};

struct Layout {
    std::string recordColumn = "record";
    uint8_t fill = 0x00;
    std::vector<LayoutField> fields;

    // The sectors the layout writes, ascending.
    std::vector<int> Sectors() const;
};

// A layout, or every problem of the file (with its line when it is one spot of it).
struct LayoutFile {
    std::optional<Layout> layout;
    std::vector<FileProblem> problems;
};

LayoutFile ParseLayout(std::string_view text);
LayoutFile LoadLayout(const std::string& path);

// "1 byte", "12 bytes", in the translator's language.
QString ByteCount(int count);

// Where bytes lie in a sector's 48 data bytes: "block 0, bytes 4-15", "block 1, byte 3" or, for a
// field that runs on, "block 0 byte 4 to block 1 byte 3".
QString BytesText(int start, int length);

// The bytes of a sector no field names, as runs in words ("block 1, bytes 8-15"); empty when
// fields cover the sector.
std::vector<QString> UnnamedBytes(const Layout& layout, int sector);

// The cell's bytes for the field (`length` of them), or why it cannot be written. Not for constants.
struct Encoded {
    std::vector<uint8_t> bytes;
    QString problem; // empty when `bytes` holds the field
};
Encoded EncodeField(const LayoutField& field, std::string_view cell);

// "text, GB18030, padded with 00", "number, big endian", "date (BCD)"...: how a field is encoded.
QString FieldTypeText(const LayoutField& field);

} // namespace cardrw::issuance
