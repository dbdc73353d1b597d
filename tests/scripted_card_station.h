#pragma once

// A reader with cards in front of it, scripted poll by poll, for the issuance engine's tests.
// It sits above the serial line: each call is one request with its typed outcome.

#include "operations/card_station.h"
#include "protocol/hex_digits.h"

#include <array>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cardrw::issuance::testing {

// A new card's key, both A and B.
inline constexpr Key kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr TrailerValues kTransportTrailer{kFactoryKey, {0xFF, 0x07, 0x80, 0x69}, kFactoryKey};

inline constexpr std::array<TrailerValues, 16> TransportTrailers() {
    std::array<TrailerValues, 16> trailers{};
    trailers.fill(kTransportTrailer);
    return trailers;
}

struct ScriptedCard {
    Uid uid{};
    SectorData data{}; // every sector's, unless the station keeps sectors apart
    TrailerValues trailer = kTransportTrailer;
    int writes = 0;
    std::array<SectorData, 16> sectorData{}; // with ScriptedStation::sectorsApart
    std::array<TrailerValues, 16> sectorTrailers = TransportTrailers();
};

inline constexpr int kNoCard = -1;

// What goes wrong with one card request (a read, a write or a keys request; polls and beeps are
// not counted).
enum class Fault {
    None,
    LoseReply,        // the card does what was asked; its reply never reaches us
    LoseRequest,      // the request never reaches the card, and nothing comes back
    OtherCardAnswers, // `faultCard` takes the place of the card in the field just before the request
    DamageReply,      // the card does what was asked; its reply comes back changed, check byte and all:
                      // a read's data has a byte flipped, another reply names card EE EE EE EE
};

inline constexpr Uid kDamagedUid{0xEE, 0xEE, 0xEE, 0xEE};

class ScriptedStation : public CardStation {
public:
    std::vector<ScriptedCard> cards;
    std::deque<int> script;                  // what each poll finds: a card's index or kNoCard; empty: stop
    int swapAtWrite = kNoCard;               // this card takes the place of the polled one just before the next write
    bool weakNextWrite = false;              // the next write stores one byte wrong
    CardStatus writeStatus = CardStatus::Ok; // answered to the next write instead of writing
    std::function<void()> afterWrite;        // runs once the card holds the data
    std::function<void(int card)> onCardPolled; // runs when a poll finds a card
    int beeps = 0;
    Fault fault = Fault::None; // happens at card requests number `faultAt` and `faultAgainAt` (from 1)
    int faultAt = 0;
    int faultAgainAt = 0;
    int faultCard = kNoCard;
    int requests = 0;                    // card requests so far
    std::vector<std::string> requestLog; // "read 10000000 A FFFFFFFFFFFF", "write ...", "keys ..."
    std::function<void(const std::string& what)> beforeRequest; // "read", "write" or "keys"
    bool sectorsApart = false; // each sector of a card has its own data and trailer; the log names the sector

    // The card comes, stays for one poll, and leaves (two polls find nothing).
    void Present(int card) { script.insert(script.end(), {card, kNoCard, kNoCard}); }

    FieldWatch& Field() override {
        if (!field_ || field_->owner != this)
            field_ = std::make_unique<OwnField>(*this);
        return field_->watch;
    }

    SectorRead ReadSector(int sector, KeyType keyType, const Key& key) override {
        const Fault now = NextRequest("read", sector, keyType, key);
        if (now == Fault::LoseRequest)
            return {CardStatus::NoReply, {}, {}, false};
        if (inField_ == kNoCard)
            return {CardStatus::NoCard, {}, {}, false};
        ScriptedCard& card = cards[inField_];
        SectorRead read{CardStatus::AuthFailed, card.uid, {}, false};
        if (KeyFits(TrailerOf(card, sector), keyType, key))
            read = {CardStatus::Ok, card.uid, DataOf(card, sector), true};
        if (now == Fault::LoseReply)
            return {CardStatus::NoReply, {}, {}, false};
        if (now == Fault::DamageReply)
            read.data[5] ^= 0x40;
        return read;
    }

    CardReply WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) override {
        if (swapAtWrite != kNoCard) {
            inField_ = swapAtWrite;
            swapAtWrite = kNoCard;
        }
        const Fault now = NextRequest("write", sector, keyType, key);
        if (now == Fault::LoseRequest)
            return {CardStatus::NoReply, {}};
        if (writeStatus != CardStatus::Ok) {
            const CardStatus status = std::exchange(writeStatus, CardStatus::Ok);
            return {status, status == CardStatus::NoReply ? std::nullopt : std::optional<Uid>(cards[inField_].uid)};
        }
        if (inField_ == kNoCard)
            return {CardStatus::NoCard, {}};
        ScriptedCard& card = cards[inField_];
        CardReply reply{CardStatus::AuthFailed, card.uid};
        if (KeyFits(TrailerOf(card, sector), keyType, key)) {
            SectorData& stored = DataOf(card, sector);
            stored = data;
            if (std::exchange(weakNextWrite, false))
                stored[17] ^= 0x01;
            ++card.writes;
            if (afterWrite)
                afterWrite();
            reply.status = CardStatus::Ok;
        }
        return Delivered(now, reply);
    }

    CardReply ChangeTrailer(int sector, KeyType keyType, const Key& key, const TrailerValues& trailer) override {
        const Fault now = NextRequest("keys", sector, keyType, key);
        if (now == Fault::LoseRequest)
            return {CardStatus::NoReply, {}};
        if (inField_ == kNoCard)
            return {CardStatus::NoCard, {}};
        ScriptedCard& card = cards[inField_];
        CardReply reply{CardStatus::AuthFailed, card.uid};
        if (KeyFits(TrailerOf(card, sector), keyType, key)) {
            TrailerOf(card, sector) = trailer;
            reply.status = CardStatus::Ok;
        }
        return Delivered(now, reply);
    }

    void Beep() override { ++beeps; }

    // The cards as they would stay in the world between two processes.
    void Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const ScriptedCard& card : cards) {
            out.write(reinterpret_cast<const char*>(&card), sizeof card);
        }
    }
    void Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        cards.clear();
        ScriptedCard card;
        while (in.read(reinterpret_cast<char*>(&card), sizeof card))
            cards.push_back(card);
    }

private:
    // The station's watch over its own script, with no pause between looks: made by the station
    // that uses it, so that a station moved into another's place looks through its new self.
    struct OwnField {
        explicit OwnField(ScriptedStation& station)
            : owner(&station), watch([&station] { return station.NextLook(); }, [](int) {}, 0, quiet) {}
        const ScriptedStation* owner;
        WorkObserver quiet;
        FieldWatch watch;
    };

    // What the next poll finds; nothing once the script is done.
    std::optional<FieldState> NextLook() {
        if (script.empty())
            return std::nullopt;
        inField_ = script.front();
        script.pop_front();
        if (inField_ == kNoCard)
            return FieldState{FieldState::Kind::Empty, {}, true};
        if (onCardPolled)
            onCardPolled(inField_);
        return FieldState{FieldState::Kind::Card, cards[inField_].uid, true};
    }

    static CardReply Delivered(Fault now, CardReply reply) {
        if (now == Fault::LoseReply)
            return {CardStatus::NoReply, {}};
        if (now == Fault::DamageReply)
            reply.uid = kDamagedUid;
        return reply;
    }

    // Counts the request, logs it against the card in the field, and says what goes wrong with it.
    Fault NextRequest(const char* what, int sector, KeyType keyType, const Key& key) {
        if (beforeRequest)
            beforeRequest(what);
        ++requests;
        const Fault now = requests == faultAt || requests == faultAgainAt ? fault : Fault::None;
        if (now == Fault::OtherCardAnswers)
            inField_ = faultCard;
        requestLog.push_back(std::string(what) + " " + (inField_ == kNoCard ? "-" : UidText(cards[inField_].uid)) +
                             (keyType == KeyType::A ? " A " : " B ") + HexOf(key) +
                             (sectorsApart ? " " + std::to_string(sector) : ""));
        return now;
    }

    SectorData& DataOf(ScriptedCard& card, int sector) const {
        return sectorsApart ? card.sectorData.at(static_cast<size_t>(sector)) : card.data;
    }
    TrailerValues& TrailerOf(ScriptedCard& card, int sector) const {
        return sectorsApart ? card.sectorTrailers.at(static_cast<size_t>(sector)) : card.trailer;
    }
    static bool KeyFits(const TrailerValues& trailer, KeyType keyType, const Key& key) {
        return key == (keyType == KeyType::A ? trailer.keyA : trailer.keyB);
    }

    int inField_ = kNoCard;
    std::unique_ptr<OwnField> field_;
};

// Cards 0..count-1 with UIDs 10 00 00 00, 10 00 00 01, ... and all-zero data.
inline std::vector<ScriptedCard> FreshCards(int count) {
    std::vector<ScriptedCard> cards(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        cards[static_cast<size_t>(i)].uid = {0x10, 0x00, 0x00, static_cast<uint8_t>(i)};
    return cards;
}

// An issuance file of `count` rows R001.., each row's 48 bytes all equal to its number.
inline std::string RowsCsv(int count, bool withKeys = false) {
    std::string text = withKeys ? "record,data,key_a,access,key_b\n" : "record,data\n";
    for (int i = 1; i <= count; ++i) {
        char record[16];
        std::snprintf(record, sizeof record, "R%03d", i);
        std::string data;
        char byte[12];
        std::snprintf(byte, sizeof byte, "%02X", i);
        for (int b = 0; b < 48; ++b)
            data += byte;
        text += std::string(record) + "," + data;
        if (withKeys)
            text += ",A0A1A2A3A4A5,FF078069,B0B1B2B3B4B5";
        text += "\n";
    }
    return text;
}

} // namespace cardrw::issuance::testing
