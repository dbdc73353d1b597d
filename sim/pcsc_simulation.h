#pragma once

#include "reader/pcsc_profile.h"
#include "sim/card_file.h"
#include "sim/control.h"
#include "sim/control_input.h"
#include "sim/pcsc_card.h"
#include "sim/sim_options.h"
#include "sim/virtual_card.h"
#include "sim/vpcd_link.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw::sim {

// The simulator as a card in a PC/SC reader: vpcd's virtual reader holds the card while the
// connection to vpcd stands. With --control the commands put cards in and take them out (a card
// taken out, or swapped, ends the connection, as PC/SC sees a card leave), and a response lost is
// the connection ending before the response leaves (vpcd waits for ever for a response that does
// not come). Every change is saved to the card's file.
class PcscSimulation {
public:
    // `cards` and `files` as OpenCards gives them.
    PcscSimulation(const SimOptions& options, std::vector<VirtualCard> cards, std::vector<CardFile> files,
                   const ReaderProfile& profile);

    // What the first line of standard output says: vpcd://HOST:PORT.
    std::string Name() const;

private:
    std::optional<std::vector<uint8_t>> Take(std::span<const uint8_t> message);
    std::optional<std::vector<uint8_t>> TakeControl(uint8_t control);
    std::optional<std::vector<uint8_t>> TakeApdu(std::span<const uint8_t> apdu);
    bool LosesResponse(std::span<const uint8_t> apdu);
    void RunCommand(const std::string& text);
    // Card `index` is in the reader (-1: none is); another card than before ends the connection.
    void PutInReader(int index);
    // Prints the lines now, or once the reader has seen what the last command did: the card taken
    // out gone, the card put in powered.
    void Say(const std::vector<std::string>& lines);
    void Release();
    VirtualCard& CardAt(int index);
    void SaveChanges();

    const SimOptions options_;
    std::vector<CardFile> files_; // by card index, when cards are kept in files
    std::optional<ControlledField> controlled_;
    std::vector<VirtualCard> cards_; // the single card, or the one pointed at while none is in
    PcscSimCard card_;
    VpcdLink link_;
    int current_ = 0; // the card in the reader (with --control, -1 when none is)
    enum class Awaiting { Nothing, Empty, Card };
    Awaiting awaiting_ = Awaiting::Nothing; // what the acknowledgements held wait for
    bool poweredOn_ = false;                // vpcd powered the card on since the connection was made
    std::vector<std::string> held_;
    std::unique_ptr<ControlInput> controlInput_;
};

} // namespace cardrw::sim
