#pragma once

#include "operations/card_station.h"
#include "operations/field_poll.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

namespace cardrw {

// The issuance engine's reader over the reader layer: each request is sent, its reply taken only
// when its shape fits, and turned into what it says about the card. A lost port throws Failure
// (Outcome::PortFailed); cancelling stops the engine at its next look at the field, after the card
// in hand.
class ReaderCardStation : public CardStation {
public:
    ReaderCardStation(Reader& reader, int pollMs, int beepMs, WorkObserver& observer)
        : reader_(reader), beepMs_(beepMs), field_(reader, pollMs, observer) {}

    FieldWatch& Field() override { return field_; }
    SectorRead ReadSector(int sector, KeyType keyType, const Key& key) override;
    CardReply WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) override;
    CardReply ChangeTrailer(int sector, KeyType keyType, const Key& key,
                            const issuance::TrailerValues& trailer) override;
    void Beep() override;

private:
    Reader& reader_;
    int beepMs_;
    FieldWatch field_;
};

} // namespace cardrw
