#pragma once

// UTF-8 as the issuance file is checked: strict decoding, where a byte sits as an editor shows it,
// and text made safe to print in a message.

#include "card/utf8_char.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

// The one UTF-8 decoder, for the issuance code as for the card files.
using card::DecodeUtf8;
using card::Utf8Char;

// Control characters (C0, DEL, C1) and the Unicode line and paragraph separators.
bool IsControlOrLineBreak(char32_t code);

// Characters that show as nothing, or turn the text around: two records that look alike on screen
// could differ only by them.
bool IsInvisible(char32_t code);

// Spaces other than the plain blank (no-break, ideographic, the typographic widths): they look
// like a blank, or like nothing, beside one.
bool IsOtherSpace(char32_t code);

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

// `text` with control, invisible and unusual space characters and bytes that are not UTF-8
// written as \xNN or \uNNNN, so a message never carries them to the terminal.
std::string Printable(std::string_view text);

// In quotes for a message, Printable; a long value is cut after its first characters (never
// inside one), with its length, so that a runaway field does not flood the terminal.
std::string Quoted(std::string_view text);

} // namespace cardrw::issuance
