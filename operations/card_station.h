#pragma once

#include "issuance/card_values.h"
#include "operations/field_poll.h"

#include <optional>

namespace cardrw {

// How a card request ended, as far as the reader's answer tells.
enum class CardStatus {
    Ok,
    NoReply,    // nothing came back in the answer window
    BadReply,   // an answer of the wrong shape or length: it says nothing about the card
    NoCard,     // the reader found no card, two cards, or could not select one
    AuthFailed, // the key was refused (or could not be loaded)
    Failed,     // another status from the reader
    NotSent,    // the request was never sent (a frame refused by the last check before the card)
};

// `uid` is the card the reader says it answered for, when its reply carries one.
struct CardReply {
    CardStatus status = CardStatus::NoReply;
    std::optional<Uid> uid;
};

struct SectorRead {
    CardStatus status = CardStatus::NoReply;
    std::optional<Uid> uid;
    SectorData data{};
    bool complete = false; // all 48 bytes were read (a partial read is never compared)
};

// The reader as the issuance engine sees it: its field, watched as every run watches it, and one
// method per card request, each waiting for its reply. ReaderCardStation implements it over the
// reader layer.
class CardStation {
public:
    virtual ~CardStation() = default;

    // Where the engine waits for a card, and for it to leave; a watch that stops (the operator
    // interrupted, the device went away) stops the run.
    virtual FieldWatch& Field() = 0;
    virtual SectorRead ReadSector(int sector, KeyType keyType, const Key& key) = 0;
    virtual CardReply WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) = 0;
    virtual CardReply ChangeTrailer(int sector, KeyType keyType, const Key& key,
                                    const issuance::TrailerValues& trailer) = 0;
    virtual void Beep() = 0;
};

} // namespace cardrw
