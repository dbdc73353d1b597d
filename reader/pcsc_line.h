#pragma once

#include "protocol/card_types.h"
#include "protocol/request_fields.h"
#include "reader/line.h"
#include "reader/pcsc_port.h"
#include "reader/pcsc_profile.h"

#include <QString>

#include <functional>

namespace cardrw {

// The line to a PC/SC reader. It takes the same requests as the serial reader and does what each
// asks as the card allows: a sector read is an authentication and three block reads, a write an
// authentication and three block writes, keys and access bytes one trailer write; a key is loaded
// into the reader once, not once a sector. Each answer comes back in the serial reader's reply
// shape, so every piece of card work reads one kind of reply; the card's UID in it is the one read
// when the card was connected, and a card taken away ends the connection, so another card is told
// by its UID. The traffic log gets each APDU and each response, never a frame that was not sent.
// Presence comes from PC/SC: a poll sends nothing, and the pause between polls ends when a card
// comes or goes. A trailer is written whole: a key change that would have to write back a key the
// card does not give (key A, or key B where its access conditions hide it) throws Failure before
// anything is written.
class PcscLine : public Line {
public:
    PcscLine(PcscPort& port, const ReaderProfile& profile, std::function<void(const QString&)> logLine,
             std::function<bool()> cancelled);
    ~PcscLine() override;

    const ReaderProfile& Profile() const { return profile_; }

    void ClearInput() override {}
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override;
    // Nothing comes late over PC/SC: a response belongs to the APDU it answers.
    bool WaitQuiet(int) override { return !Cancelled(); }
    void Pause(int ms) override;
    bool Cancelled() const override { return cancelled_ && cancelled_(); }
    bool ArrivedAfterReply() override { return false; }
    bool CanBeep() const override { return profile_.beep.has_value(); }
    std::optional<QString> WhyNoReply() const override;
    size_t BytesSent() const override { return bytesSent_; }
    size_t BytesReceived() const override { return bytesReceived_; }

private:
    // How an APDU went: answered 90 00, refused with a known status word, or neither.
    enum class Sent { Ok, Refused, Lost, BadResponse };
    struct Response {
        Sent sent = Sent::Lost;
        uint16_t sw = 0;
        std::vector<uint8_t> data;
    };
    // The key slot (or key type byte) a key sits in, and when it was last used.
    struct LoadedKey {
        uint8_t slot;
        Key key;
        uint64_t used;
    };

    // The response as it came, logged; nothing when the card left.
    std::optional<std::vector<uint8_t>> Transmit(std::span<const uint8_t> apdu);
    Response Send(std::span<const uint8_t> apdu);
    void Log(const char16_t* prefix, std::span<const uint8_t> bytes);

    // Connects and reads the UID when the card is not connected or was halted; false when no card
    // answers.
    bool EnsureConnected();
    // Reads the UID of the card connected again: false, and the card to be connected anew, when
    // it is another or none answers.
    bool SameCardStillThere();
    // Throws Failure (Outcome::ReaderFailure) for a request this reader cannot carry out, before
    // any APDU.
    void RefuseWhatThisReaderCannotDo(const RequestFields& request);
    // Throws Failure (Outcome::ReaderFailure) for a reader that refused to hold a key or did not
    // know an authentication: it takes another profile.
    [[noreturn]] void ThrowNotThisProfile(std::span<const uint8_t> apdu, uint16_t sw) const;
    void DropConnection();

    std::optional<std::vector<uint8_t>> Beep();
    std::optional<std::vector<uint8_t>> Poll();
    std::optional<std::vector<uint8_t>> CardRequest(const RequestFields& request);
    std::optional<std::vector<uint8_t>> ReadSector(const SectorKey& target);
    // Block `b` of the sector read after an authentication of its own: its 16 bytes, nothing when
    // the card left, or no bytes when it is refused still.
    std::optional<std::vector<uint8_t>> RetriedWithItsOwnAuthentication(const SectorKey& target, uint8_t b);
    std::optional<std::vector<uint8_t>> WriteSector(const SectorKey& target, const SectorData& data);
    std::optional<std::vector<uint8_t>> WriteTrailer(const SectorKey& target, const RequestFields& request);

    // Loads the key when no slot holds it and authenticates a block of its sector: nothing when it
    // did, else the reply that says why (or an empty chunk, or nothing for a card gone).
    std::optional<std::optional<std::vector<uint8_t>>> Authenticate(const SectorKey& target, uint8_t block);
    Response LoadKey(const SectorKey& target, uint8_t& slot);
    // Writes one block: nothing when it was written, else the reply that says why (or an empty
    // chunk, or nothing for a card gone).
    std::optional<std::optional<std::vector<uint8_t>>> Update(uint8_t block,
                                                              std::span<const uint8_t, kBlockBytes> data);
    std::vector<uint8_t> Serial(uint8_t status);
    // When the card connected is one no reply has named yet: the reply that names it and says
    // nothing was done (no card: the one the work had is not there).
    std::optional<std::vector<uint8_t>> RefusalForAnUnseenCard();

    PcscPort& port_;
    ReaderProfile profile_;
    std::function<void(const QString&)> logLine_;
    std::function<bool()> cancelled_;
    size_t bytesSent_ = 0;
    size_t bytesReceived_ = 0;

    bool connected_ = false;         // a card connected, its UID read
    bool leftDuringRequest_ = false; // the last request's card went before its response came
    bool halted_ = false;            // the card refused a key or an operation: select it again
    std::optional<Uid> uid_;         // the connected card's, when it gave one of 4 bytes
    // The card last named in a reply, and whether the card connected since is another one that no
    // reply has named yet: nothing is written to a card the work above has not seen.
    std::optional<Uid> named_;
    bool unseenCard_ = false;
    bool legacyAuthenticate_ = false;
    bool authenticateEachRead_ = false;
    std::vector<LoadedKey> keys_; // forgotten when the card is connected again
    uint64_t keyUses_ = 0;
};

} // namespace cardrw
