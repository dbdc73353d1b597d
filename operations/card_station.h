#pragma once

#include "issuance/card_values.h"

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

struct PollOutcome {
    enum class Kind {
        Card,    // a card is in the field: `uid`
        Empty,   // the reader answered "no card"
        Unclear, // no answer or a garbled one: neither present nor gone
        Stopped, // the operator interrupted, or the device went away: stop issuing
    };
    Kind kind = Kind::Unclear;
    Uid uid{};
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

// The reader as the issuance engine sees it: one method per request, each waiting for its reply.
// The command-line tool's reader session implements it over the serial line.
class CardStation {
public:
    virtual ~CardStation() = default;

    // Asks which card is in the field; every poll but the first waits the poll interval first.
    virtual PollOutcome Poll() = 0;
    virtual SectorRead ReadSector(int sector, KeyType keyType, const Key& key) = 0;
    virtual CardReply WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) = 0;
    virtual CardReply ChangeTrailer(int sector, KeyType keyType, const Key& key,
                                    const issuance::TrailerValues& trailer) = 0;
    virtual void Beep() = 0;
};

} // namespace cardrw
