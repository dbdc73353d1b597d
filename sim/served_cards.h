#pragma once

#include "card/outcome.h"
#include "sim/card_file.h"
#include "sim/control.h"
#include "sim/sim_options.h"
#include "sim/virtual_card.h"

#include <optional>
#include <string>
#include <vector>

namespace cardrw::sim {

// The file of one card in the --card folder: the one that exists, or UID.bin for a new one;
// nothing, once said why on standard error, when two files hold the card.
std::optional<std::string> FileForUid(const std::string& folder, const VirtualCard::Uid& uid);

// Card `uid` in its file (a factory card while the file does not exist), or why not: the file
// cannot be read, or it holds another card.
card::Outcome<CardFile> OpenFileOfCard(const std::string& path, const VirtualCard::Uid& uid);

// The cards the options name, each with its file when one is kept (`files` follows `cards`, or
// is empty); false, once said why on standard error, when a card's file cannot be used.
bool OpenCards(const SimOptions& options, std::vector<VirtualCard>& cards, std::vector<CardFile>& files);

// The cards a present or swap command names in `field`: card `index`, and `swapIndex` for the B of
// `present A>B` (else -1). A card named for the first time is added, from its file in the folder
// `folder` when one is given (the file then joins `files`); or why a card cannot be used.
struct CommandCards {
    int index = -1;
    int swapIndex = -1;
};
card::Outcome<CommandCards> CardsOfCommand(const ControlCommand& command, ControlledField& field,
                                           const std::string& folder, std::vector<CardFile>& files);

} // namespace cardrw::sim
