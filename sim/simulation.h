#pragma once

#include "card/outcome.h"
#include "sim/card_file.h"
#include "sim/card_sequence.h"
#include "sim/control.h"
#include "sim/control_input.h"
#include "sim/sim_line.h"
#include "sim/sim_options.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw::sim {

// The simulator at work on the served line: the reader answers each request with the card in the
// field, which --cards moves by the clock and --control by command, and every change is saved to
// the card's file.
class Simulation {
public:
    // `cards` and `files` as OpenCards gives them.
    Simulation(const SimOptions& options, std::vector<VirtualCard> cards, std::vector<CardFile> files,
               ServedWire& wire);

private:
    void FollowSequence(std::span<const uint8_t> frame);
    void FollowControl(std::span<const uint8_t> frame);
    bool LosesReply(std::span<const uint8_t> frame);
    void RunCommand(const std::string& text);
    // Card `index` is in the field (-1: none is).
    void PutInField(int index);
    VirtualCard& CardAt(int index);
    void SaveChanges();

    const SimOptions options_;
    std::vector<CardFile> files_; // by card index, when cards are kept in files
    CardSequence sequence_;
    std::optional<ControlledField> controlled_;
    std::vector<VirtualCard> cards_; // the single card, or the one the reader points at while none is in the field
    SimReader reader_;
    SimLine line_;
    int current_ = 0; // the card of --cards or --control in the field, or the single card
    QElapsedTimer sequenceClock_;
    std::unique_ptr<ControlInput> controlInput_;
};

} // namespace cardrw::sim
