#pragma once

#include "card/outcome.h"
#include "sim/card_file.h"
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

} // namespace cardrw::sim
