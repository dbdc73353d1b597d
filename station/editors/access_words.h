#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

namespace cardrw::station {

// Access conditions in plain words, for people who do not read C1 C2 C3. Every text goes through
// QCoreApplication::translate in the context "AccessWords".

// What a data block's condition (0-7, C1<<2 | C2<<1 | C3) lets each key do, value operations included:
// "read: key A or B; write: key B".
QString DataConditionWords(uint8_t condition);

// What a trailer's condition lets each key do to key A, the access bits and key B, and whether key B
// is readable and so plain data.
QString TrailerConditionWords(uint8_t condition);

// A short summary of a whole trailer's access bytes (bytes 6 to 8; a user byte after them is
// ignored), or a plain warning when their copies disagree.
QString AccessBytesWords(std::span<const uint8_t> access);

// Why access bytes must not be written, in words (the decision is card::TrailerRefusal's); nothing
// when they are safe.
std::optional<QString> TrailerRefusalWords(std::span<const uint8_t> access);

// The eight choices for a combo box, indexed by condition value, each with its bits and its words.
QStringList DataConditionChoices();
QStringList TrailerConditionChoices();

// The access conditions a new card comes with: FF 07 80, user byte 69.
inline constexpr uint8_t kTransportDataCondition = 0;
inline constexpr uint8_t kTransportTrailerCondition = 1;
inline constexpr uint8_t kTransportUserByte = 0x69;

} // namespace cardrw::station
