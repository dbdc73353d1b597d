#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw {

// One PC/SC reader as the card work uses it: whether a card is in it, as the resource manager
// says (no command is sent to find out), and APDUs to the card it is connected to. A reader that
// goes away (unplugged, the PC/SC service stopped) throws Failure (Outcome::PortFailed) from any
// call, saying so as a lost serial port is said.
class PcscPort {
public:
    virtual ~PcscPort() = default;

    // The reader's name as PC/SC lists it.
    virtual const std::string& ReaderName() const = 0;
    // Whether a card is in the reader, after waiting up to `waitMs` for that to change from what
    // the last call saw (0: at once).
    virtual bool CardPresent(int waitMs) = 0;
    // Connects to the card in the reader for this program alone; false when there is none or it
    // does not answer. Connecting again while connected is a reconnection that resets the card (a
    // MIFARE card that refused a key must be selected again).
    virtual bool Connect() = 0;
    virtual bool Connected() const = 0;
    // Leaves the card as it is and lets other programs use the reader.
    virtual void Disconnect() = 0;
    // Sends one APDU to the connected card: its whole response (data and status word), or nothing
    // when the card left, was reset, or did not answer; the port is then no longer connected.
    virtual std::optional<std::vector<uint8_t>> Transmit(std::span<const uint8_t> apdu) = 0;
};

// A PC/SC reader is named as a port with this prefix ("pcsc:ACS ACR122U PICC Interface 00 00").
inline constexpr char kPcscPortPrefix[] = "pcsc:";

} // namespace cardrw
