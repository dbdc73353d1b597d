#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QLineEdit;

namespace cardrw::station {

// A line edit for exactly `bytes` bytes in hexadecimal. Typing or pasting anything but hex digits, or
// more digits than fit, is refused where it stands (nothing is cut and no fill characters show);
// fewer digits are allowed while typing and read back as nothing.
void MakeHexField(QLineEdit* edit, int bytes);

// The field's bytes once every digit is there.
std::optional<std::vector<uint8_t>> HexFieldBytes(const QLineEdit* edit, int bytes);

// "FF 07 80 69", upper case.
QString SpacedHex(std::span<const uint8_t> bytes);
// "FFFFFFFFFFFF", upper case.
QString PlainHex(std::span<const uint8_t> bytes);

} // namespace cardrw::station
