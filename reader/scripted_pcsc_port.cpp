#include "reader/scripted_pcsc_port.h"

#include "card/translated.h"
#include "reader/failure.h"

namespace cardrw {

void ScriptedPcscPort::SetPresent(bool present) {
    present_ = present;
    if (!present)
        connected_ = false; // a card taken away ends its connection
}

void ScriptedPcscPort::ThrowWhenGone() const {
    if (gone_)
        throw Failure{Outcome::PortFailed,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 is gone: it was unplugged or "
                                                                       "the PC/SC service stopped"),
                                           readerName_)};
}

bool ScriptedPcscPort::CardPresent(int waitMs) {
    ThrowWhenGone();
    if (waitMs > 0 && whileWaiting_)
        whileWaiting_();
    return present_;
}

bool ScriptedPcscPort::Connect() {
    ThrowWhenGone();
    connected_ = false;
    if (!present_)
        return false;
    ++connects_;
    connected_ = true;
    if (onConnect_)
        onConnect_();
    return true;
}

void ScriptedPcscPort::Disconnect() {
    ThrowWhenGone();
    connected_ = false;
}

std::optional<std::vector<uint8_t>> ScriptedPcscPort::Transmit(std::span<const uint8_t> apdu) {
    ThrowWhenGone();
    const auto fault = faults_.find(sent_.size());
    if (fault != faults_.end() && fault->second.kind == FaultKind::ReaderGone) {
        gone_ = true;
        ThrowWhenGone();
    }
    if (!connected_)
        return std::nullopt;
    sent_.emplace_back(apdu.begin(), apdu.end());
    if (fault != faults_.end() && fault->second.kind == FaultKind::Refused)
        return std::vector<uint8_t>{static_cast<uint8_t>(fault->second.sw >> 8),
                                    static_cast<uint8_t>(fault->second.sw & 0xFF)};
    std::vector<uint8_t> response = answer_(apdu);
    if (fault != faults_.end() && fault->second.kind == FaultKind::CardLeaves) {
        SetPresent(false);
        return std::nullopt;
    }
    if (fault != faults_.end() && fault->second.kind == FaultKind::ResponseLost) {
        connected_ = false;
        return std::nullopt;
    }
    return response;
}

} // namespace cardrw
