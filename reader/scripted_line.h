#pragma once

#include "reader/line.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace cardrw {

// A reader in the same process, for tests. `answer` gives each frame's reply (nothing: the reader
// does not answer it); a fault set for the n-th request (counted from 0) changes what comes back.
// The card behind `answer` acts on every request, whatever becomes of its reply.
class ScriptedLine : public Line {
public:
    using Answerer = std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t> frame)>;
    enum class Fault {
        Lost,    // the reply never comes
        Late,    // the reply comes after the answer window and stays on its way until the line has been
                 // quiet: a request sent before then gets it as its own reply
        Garbled, // the last byte of the reply is flipped
        PortLost // the port goes away as the request is sent (nothing reaches the reader)
    };

    explicit ScriptedLine(Answerer answer) : answer_(std::move(answer)) {}

    void SetFault(size_t request, Fault fault) { faults_[request] = fault; }
    // Cancelled once this many requests have gone out, or when `cancelled` says so.
    void CancelAfter(size_t requests) { cancelAfter_ = requests; }
    void CancelWhen(std::function<bool()> cancelled) { cancelWhen_ = std::move(cancelled); }

    // Every frame sent, in order.
    const std::vector<std::vector<uint8_t>>& Sent() const { return sent_; }
    // Times the line was waited on until quiet, and pauses between requests.
    size_t QuietWaits() const { return quietWaits_; }
    size_t Pauses() const { return pauses_; }

    void ClearInput() override {} // a late reply is still on its way: clearing cannot catch it
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override;
    bool WaitQuiet(int quietMs) override;
    void Pause(int ms) override;
    bool Cancelled() const override {
        return (cancelAfter_ && sent_.size() >= *cancelAfter_) || (cancelWhen_ && cancelWhen_());
    }
    // Nothing comes here but replies: a late one is on its way until taken or waited out.
    bool ArrivedAfterReply() override { return false; }
    size_t BytesSent() const override { return bytesSent_; }
    size_t BytesReceived() const override { return bytesReceived_; }

private:
    Answerer answer_;
    std::map<size_t, Fault> faults_;
    std::optional<size_t> cancelAfter_;
    std::function<bool()> cancelWhen_;
    std::vector<std::vector<uint8_t>> sent_;
    std::vector<std::vector<uint8_t>> onTheWay_; // late replies, oldest first
    size_t quietWaits_ = 0;
    size_t pauses_ = 0;
    size_t bytesSent_ = 0;
    size_t bytesReceived_ = 0;
};

} // namespace cardrw
