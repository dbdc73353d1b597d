#pragma once

#include "reader/pcsc_port.h"

#include <functional>
#include <map>
#include <string>

namespace cardrw {

// A PC/SC reader in the same process, for tests. `answer` gives each APDU's response as the card
// gives it; a fault set for the n-th APDU (counted from 0) changes what becomes of it.
class ScriptedPcscPort : public PcscPort {
public:
    using Answerer = std::function<std::vector<uint8_t>(std::span<const uint8_t> apdu)>;
    enum class FaultKind {
        CardLeaves,   // the card acts on the APDU and leaves before its response: nothing comes back
        Refused,      // the reader refuses the APDU with `sw`; the card never sees it
        ReaderGone,   // the reader is unplugged as the APDU is sent: it and every later call throw
        ResponseLost, // the card acts on the APDU and stays; its response is lost and the connection
                      // with it (the reader reset the card): connect again to go on
    };
    struct Fault {
        FaultKind kind;
        uint16_t sw = 0;
    };

    ScriptedPcscPort(std::string readerName, Answerer answer)
        : readerName_(std::move(readerName)), answer_(std::move(answer)) {}

    void SetPresent(bool present);
    void SetFault(size_t apdu, Fault fault) { faults_[apdu] = fault; }
    // The reader is unplugged now: every later call throws.
    void Unplug() { gone_ = true; }
    // Called at each connection, as the card is powered again (a reset).
    void OnConnect(std::function<void()> connected) { onConnect_ = std::move(connected); }
    // Called whenever presence is waited on, so a test can make a card come or go meanwhile.
    void WhileWaiting(std::function<void()> waiting) { whileWaiting_ = std::move(waiting); }

    size_t Connects() const { return connects_; }
    const std::vector<std::vector<uint8_t>>& Sent() const { return sent_; }

    const std::string& ReaderName() const override { return readerName_; }
    bool CardPresent(int waitMs) override;
    bool Connect() override;
    bool Connected() const override { return connected_; }
    void Disconnect() override;
    std::optional<std::vector<uint8_t>> Transmit(std::span<const uint8_t> apdu) override;

private:
    void ThrowWhenGone() const;

    std::string readerName_;
    Answerer answer_;
    std::map<size_t, Fault> faults_;
    std::function<void()> onConnect_;
    std::function<void()> whileWaiting_;
    bool present_ = true;
    bool connected_ = false;
    bool gone_ = false;
    size_t connects_ = 0;
    std::vector<std::vector<uint8_t>> sent_;
};

} // namespace cardrw
