#pragma once

#include "protocol/request_fields.h"
#include "sim/virtual_card.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw::sim {

// The reader's side of the line: turns one request frame into its reply, acting on the card.
class SimReader {
public:
    enum class Field { NoCard, OneCard, TwoCards };

    explicit SimReader(VirtualCard& card) : card_(&card) {}

    Field field = Field::OneCard;

    void SetCard(VirtualCard& card) { card_ = &card; }

    // The reply, or nothing for a frame the reader does not answer: wrong length, failed check
    // byte, unknown command.
    std::optional<std::vector<uint8_t>> Answer(std::span<const uint8_t> frame);

    // Whether the reader answers `frame` (its length and check byte fit a known command) with work
    // on the card in the field: a read, a write or a key change, not a poll or a beep.
    static bool WorksOnCard(std::span<const uint8_t> frame);

    // Set when the last request changed the card, so the caller can save it.
    bool CardChanged() const { return changed_; }

private:
    enum class KeyUsed { A, B };
    struct Session {
        size_t sector;
        KeyUsed key;
        AccessConditions conditions;
    };

    std::vector<uint8_t> ReadSector(const Session& s);
    std::vector<uint8_t> WriteSector(const Session& s, std::span<const uint8_t> data);
    std::vector<uint8_t> ChangeKey(const Session& s, std::span<const uint8_t> newKey);
    std::vector<uint8_t> ChangeKeysAndAccess(const Session& s, const RequestFields& request);
    bool Allowed(const Session& s, KeyRight right) const;

    std::vector<uint8_t> SerialReply(uint8_t code) const;

    VirtualCard* card_;
    bool changed_ = false;
};

} // namespace cardrw::sim
