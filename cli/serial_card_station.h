#pragma once

#include "cli/field_poll.h"
#include "cli/reader_session.h"
#include "issuance/card_station.h"

namespace cardrw::cli {

// The issuance engine's reader over cardrw-cli's session: each request is sent, its reply taken
// only when its shape fits, and turned into what it says about the card. A lost port throws
// Failure (exit 3); an interrupt stops the engine at its next poll, after the card in hand.
class SerialCardStation : public issuance::CardStation {
public:
    SerialCardStation(ReaderSession& session, int waitMs, int pollMs, int beepMs)
        : session_(session), waitMs_(waitMs), pollMs_(pollMs), beepMs_(beepMs) {}

    issuance::PollOutcome Poll() override;
    issuance::SectorRead ReadSector(int sector, KeyType keyType, const Key& key) override;
    issuance::CardReply WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) override;
    issuance::CardReply ChangeTrailer(int sector, KeyType keyType, const Key& key,
                                      const issuance::TrailerValues& trailer) override;
    void Beep() override;

private:
    ReaderSession& session_;
    int waitMs_;
    int pollMs_;
    int beepMs_;
    bool firstPoll_ = true; // goes out at once; every later one after the poll interval
    SilentReaderWarning silence_;
};

} // namespace cardrw::cli
