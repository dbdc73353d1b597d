#pragma once

// One card behind either kind of reader, for the card work's tests: the serial reader (a scripted
// line over the simulator's reader) or a PC/SC reader (the PC/SC line over a scripted PC/SC port
// holding the simulator's PC/SC card), each on the same VirtualCard. Requests are counted alike on
// both; a fault is set for the n-th request on the serial line, and for the k-th APDU of the n-th
// request on the PC/SC line.

#include "protocol/apdu.h"
#include "reader/failure.h"
#include "reader/pcsc_line.h"
#include "reader/pcsc_profile.h"
#include "reader/reader.h"
#include "reader/scripted_line.h"
#include "reader/scripted_pcsc_port.h"
#include "sim/pcsc_card.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardrw::bench {

enum class LineKind { Serial, Pcsc };

inline std::string LineKindName(LineKind kind) {
    return kind == LineKind::Serial ? "Serial" : "Pcsc";
}

// For INSTANTIATE_TEST_SUITE_P: the test's name says which line it ran over.
struct LineKindNamed {
    std::string operator()(const ::testing::TestParamInfo<LineKind>& info) const { return LineKindName(info.param); }
};

// The PC/SC line with its requests counted as the scripted serial line counts them: a request the
// reader's loss stopped before any APDU went out never reached it, and is not counted. A fault
// set for an APDU of a request is given to the port once that request is sent.
class CountedPcscLine : public Line {
public:
    using BeforeRequest = std::function<void(size_t request, std::span<const uint8_t> frame)>;

    CountedPcscLine(PcscLine& line, ScriptedPcscPort& port) : line_(line), port_(port) {}

    void SetFault(size_t request, size_t apdu, ScriptedPcscPort::Fault fault) { faults_[request][apdu] = fault; }
    void UnplugAt(size_t request) { unplugAt_ = request; }
    void BeforeEachRequest(BeforeRequest before) { before_ = std::move(before); }

    const std::vector<std::vector<uint8_t>>& Sent() const { return sent_; }
    // How many APDUs each request sent, in order.
    const std::vector<size_t>& Apdus() const { return apdus_; }

    void ClearInput() override { line_.ClearInput(); }
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override {
        const size_t request = sent_.size();
        if (before_)
            before_(request, frame);
        if (unplugAt_ == request)
            port_.Unplug();
        const size_t first = port_.Sent().size();
        if (const auto faults = faults_.find(request); faults != faults_.end())
            for (const auto& [apdu, fault] : faults->second)
                port_.SetFault(first + apdu, fault);
        sent_.emplace_back(frame.begin(), frame.end());
        try {
            auto reply = line_.Exchange(frame, kind, waitMs);
            apdus_.push_back(port_.Sent().size() - first);
            return reply;
        } catch (const Failure& failure) {
            if (failure.code == Outcome::PortFailed && port_.Sent().size() == first)
                sent_.pop_back();
            else
                apdus_.push_back(port_.Sent().size() - first);
            throw;
        }
    }
    bool WaitQuiet(int quietMs) override { return line_.WaitQuiet(quietMs); }
    // No time passes on a scripted reader, as on the scripted serial line: the pause looks at the
    // field once and returns.
    void Pause(int) override { line_.Pause(0); }
    bool Cancelled() const override { return line_.Cancelled(); }
    bool ArrivedAfterReply() override { return line_.ArrivedAfterReply(); }
    bool CanBeep() const override { return line_.CanBeep(); }
    size_t BytesSent() const override { return line_.BytesSent(); }
    size_t BytesReceived() const override { return line_.BytesReceived(); }

private:
    PcscLine& line_;
    ScriptedPcscPort& port_;
    std::map<size_t, std::map<size_t, ScriptedPcscPort::Fault>> faults_;
    std::optional<size_t> unplugAt_;
    BeforeRequest before_;
    std::vector<std::vector<uint8_t>> sent_;
    std::vector<size_t> apdus_;
};

// A reader that beeps, so that the work's beeps go out over PC/SC too.
inline const ReaderProfile& BeepingProfile() {
    return *ProfileNamed("acr122u");
}

class LineBench {
public:
    static constexpr int kWaitMs = 100;

    LineBench(LineKind kind, sim::VirtualCard& card, const ReaderProfile& profile = BeepingProfile())
        : kind_(kind), sim_(card) {
        if (kind == LineKind::Serial) {
            serial_ = std::make_unique<ScriptedLine>([this](std::span<const uint8_t> frame) {
                if (before_)
                    before_(serial_->Sent().size() - 1, frame);
                auto reply = sim_.Answer(frame);
                if (reply && alterReply_)
                    alterReply_(*reply, frame);
                return reply;
            });
            serial_->CancelWhen([this] { return cancelWhen_ && cancelWhen_(); });
        } else {
            pcscCard_ = std::make_unique<sim::PcscSimCard>(card, profile);
            port_ = std::make_unique<ScriptedPcscPort>("Bench Reader 00 00", [this](std::span<const uint8_t> apdu) {
                auto response = pcscCard_->Answer(apdu);
                if (alterResponse_)
                    alterResponse_(response, apdu);
                return response;
            });
            port_->OnConnect([this] { pcscCard_->Reset(); });
            pcsc_ = std::make_unique<PcscLine>(*port_, profile, nullptr, [this] {
                return (cancelAfter_ && counted_->Sent().size() >= *cancelAfter_) || (cancelWhen_ && cancelWhen_());
            });
            counted_ = std::make_unique<CountedPcscLine>(*pcsc_, *port_);
            counted_->BeforeEachRequest([this](size_t request, std::span<const uint8_t> frame) {
                if (before_)
                    before_(request, frame);
            });
        }
        reader_ = std::make_unique<cardrw::Reader>(line(), kWaitMs);
    }

    bool Pcsc() const { return kind_ == LineKind::Pcsc; }
    cardrw::Line& line() { return serial_ ? static_cast<cardrw::Line&>(*serial_) : *counted_; }
    cardrw::Reader& reader() { return *reader_; }

    // Every request frame sent, in order.
    const std::vector<std::vector<uint8_t>>& Sent() const { return serial_ ? serial_->Sent() : counted_->Sent(); }
    size_t Count(uint8_t command) const {
        size_t n = 0;
        for (const auto& frame : Sent())
            n += frame.size() > 1 && frame[1] == command;
        return n;
    }

    // Runs before each request is answered, with its index.
    void BeforeEachRequest(std::function<void(size_t request, std::span<const uint8_t> frame)> before) {
        before_ = std::move(before);
    }
    // Changes what the card answers, before any fault: the serial reader's reply to a request frame,
    // or the response to an APDU.
    using Alter = std::function<void(std::vector<uint8_t>& answer, std::span<const uint8_t> sent)>;
    void AlterReply(Alter alter) { alterReply_ = std::move(alter); }
    void AlterResponse(Alter alter) { alterResponse_ = std::move(alter); }
    void CancelAfter(size_t requests) {
        if (serial_)
            serial_->CancelAfter(requests);
        else
            cancelAfter_ = requests;
    }
    void CancelWhen(std::function<bool()> cancelled) { cancelWhen_ = std::move(cancelled); }

    // The field: `card` in it now (on PC/SC a new connection), or nothing.
    void Present(sim::VirtualCard& card) {
        if (serial_) {
            sim_.SetCard(card);
            sim_.field = sim::SimReader::Field::OneCard;
            return;
        }
        pcscCard_->SetCard(card);
        port_->SetPresent(false); // the card in the reader's field was taken away...
        port_->SetPresent(true);  // ...and this one put there
    }
    void TakeAway() {
        if (serial_)
            sim_.field = sim::SimReader::Field::NoCard;
        else
            port_->SetPresent(false);
    }

    // Faults of the serial line, set for the n-th request.
    void SetSerialFault(size_t request, ScriptedLine::Fault fault) { serial_->SetFault(request, fault); }

    // Faults of the PC/SC line, set for the k-th APDU of the n-th request.
    void SetPcscFault(size_t request, size_t apdu, ScriptedPcscPort::Fault fault) {
        counted_->SetFault(request, apdu, fault);
    }
    // How many APDUs each request sent.
    const std::vector<size_t>& Apdus() const { return counted_->Apdus(); }
    // The k-th APDU the n-th request sent.
    const std::vector<uint8_t>& ApduOf(size_t request, size_t apdu) const {
        size_t first = 0;
        for (size_t r = 0; r < request; ++r)
            first += Apdus()[r];
        return port_->Sent().at(first + apdu);
    }
    // Whether that APDU asked the card its UID: the card did nothing for it, and a line that loses
    // its answer connects again (before each card request the UID is asked to tell a swapped card).
    bool AsksUid(size_t request, size_t apdu) const { return ApduOf(request, apdu)[1] == kInsGetData; }
    // Whether that APDU read a sector's second or third block: refused, it is read once more after
    // an authentication of its own (a reader may spend an authentication on each read).
    bool ReadsALaterBlock(size_t request, size_t apdu) const {
        const auto& sent = ApduOf(request, apdu);
        return sent[1] == kInsReadBinary && sent.size() > 3 && sent[3] % 4 != 0;
    }
    ScriptedPcscPort& Port() { return *port_; }

    // The reply to the n-th request never reaches the work, though the card did what it asked: on
    // the serial line the reply is lost, on PC/SC the response to the request's last APDU is (`apdus`
    // is how many it sends, as a clean run tells).
    void LoseReply(size_t request, size_t apdus) {
        if (serial_)
            serial_->SetFault(request, ScriptedLine::Fault::Lost);
        else if (apdus > 0)
            counted_->SetFault(request, apdus - 1, {ScriptedPcscPort::FaultKind::ResponseLost});
    }
    // The reader is gone as the n-th request is sent: nothing of it reaches the card.
    void LosePort(size_t request) {
        if (serial_)
            serial_->SetFault(request, ScriptedLine::Fault::PortLost);
        else
            counted_->UnplugAt(request);
    }

private:
    LineKind kind_;
    sim::SimReader sim_;
    std::function<void(size_t, std::span<const uint8_t>)> before_;
    std::function<bool()> cancelWhen_;
    Alter alterReply_;
    Alter alterResponse_;
    std::optional<size_t> cancelAfter_;
    std::unique_ptr<ScriptedLine> serial_;
    std::unique_ptr<sim::PcscSimCard> pcscCard_;
    std::unique_ptr<ScriptedPcscPort> port_;
    std::unique_ptr<PcscLine> pcsc_;
    std::unique_ptr<CountedPcscLine> counted_;
    std::unique_ptr<cardrw::Reader> reader_;
};

// A bench's line handed over whole, as a line factory hands its line to the work: it owns the bench.
class OwnedBenchLine : public Line {
public:
    explicit OwnedBenchLine(std::unique_ptr<LineBench> bench) : bench_(std::move(bench)), line_(bench_->line()) {}

    void ClearInput() override { line_.ClearInput(); }
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override {
        return line_.Exchange(frame, kind, waitMs);
    }
    bool WaitQuiet(int quietMs) override { return line_.WaitQuiet(quietMs); }
    void Pause(int ms) override { line_.Pause(ms); }
    bool Cancelled() const override { return line_.Cancelled(); }
    bool ArrivedAfterReply() override { return line_.ArrivedAfterReply(); }
    bool CanBeep() const override { return line_.CanBeep(); }
    size_t BytesSent() const override { return line_.BytesSent(); }
    size_t BytesReceived() const override { return line_.BytesReceived(); }

private:
    std::unique_ptr<LineBench> bench_;
    cardrw::Line& line_;
};

// Calls `each(request, apdu)` for every APDU of every request a clean run sent (`apdus`, one count a
// request), from request `from` on.
inline void ForEachApdu(const std::vector<size_t>& apdus, const std::function<void(size_t, size_t)>& each,
                        size_t from = 0) {
    for (size_t request = from; request < apdus.size(); ++request)
        for (size_t apdu = 0; apdu < apdus[request]; ++apdu)
            each(request, apdu);
}

} // namespace cardrw::bench
