#pragma once

// UTF-8 as the issuance file is checked: strict decoding, where a byte sits as an editor shows it,
// and text made safe to print in a message.

#include "card/printable_text.h"
#include "card/utf8_char.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

// The one UTF-8 decoder, for the issuance code as for the card files.
using card::DecodeUtf8;
using card::Utf8Char;

// The characters a message spells out, and the quoting of values, as the card files have them.
using card::IsControlOrLineBreak;
using card::IsInvisible;
using card::IsOtherSpace;
using card::Printable;
using card::Quoted;

// Printable for text: the card layer works on UTF-8 bytes.
QString Printable(const QString& text);

// U+00A0 as a message names a character.
std::string CodePointText(char32_t code);

// What is wrong with `text` as one line of printable text that a spreadsheet shows as it is: not
// UTF-8, a control, invisible or unusual space character, or a formula's first character (= + - @).
// Nothing when it is fine.
std::optional<std::string> PrintableLineProblem(std::string_view text);

// Line (counted by LF, from 1) and column (in characters, from 1) of the byte at `offset`.
// A UTF-8 byte-order mark at the start of the text takes no column.
struct TextPosition {
    int line = 1;
    int column = 1;
};
TextPosition PositionAt(std::string_view text, size_t offset);
// The same counted on from the byte `from`, whose place is `at`: a file's problems are placed from
// the start of their own line, not from the start of the file each time.
TextPosition PositionFrom(std::string_view text, size_t from, TextPosition at, size_t offset);

// Offsets of the first byte that is not UTF-8 on each line that has one.
std::vector<size_t> InvalidUtf8PerLine(std::string_view text);

} // namespace cardrw::issuance
