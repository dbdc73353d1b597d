#pragma once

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
// comes or goes.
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
    size_t BytesSent() const override { return bytesSent_; }
    size_t BytesReceived() const override { return bytesReceived_; }

private:
    PcscPort& port_;
    ReaderProfile profile_;
    std::function<void(const QString&)> logLine_;
    std::function<bool()> cancelled_;
    size_t bytesSent_ = 0;
    size_t bytesReceived_ = 0;
    // The implementation's state (the connected card's UID, the keys in the reader's slots) lives
    // in the .cpp.
};

} // namespace cardrw
