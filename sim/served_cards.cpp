#include "sim/served_cards.h"

#include "card/card_file_kinds.h"
#include "protocol/hex_digits.h"
#include "sim/complain.h"

#include <filesystem>

namespace cardrw::sim {

std::optional<std::string> FileForUid(const std::string& folder, const VirtualCard::Uid& uid) {
    std::vector<std::string> found;
    for (const card::CardFileKind& kind : card::kCardFileKinds) {
        const std::string candidate =
            (std::filesystem::path(folder) / (UidText(uid) + std::string(kind.extension))).string();
        if (std::filesystem::exists(candidate))
            found.push_back(candidate);
    }
    if (found.size() > 1) {
        Complain(found[0] + " and " + found[1] + " both hold card " + UidText(uid) + "; keep one");
        return std::nullopt;
    }
    return found.empty() ? (std::filesystem::path(folder) / (UidText(uid) + ".bin")).string() : found[0];
}

card::Outcome<CardFile> OpenFileOfCard(const std::string& path, const VirtualCard::Uid& uid) {
    auto file = CardFile::Open(path, uid);
    if (file && file->Card().GetUid() != uid)
        return card::Outcome<CardFile>::Fail(path + " holds card " + UidText(file->Card().GetUid()) + ", not " +
                                             UidText(uid));
    return file;
}

namespace {
// Serves the card of `file`, kept in it; false, once said why, when the file cannot be used.
bool AddCardOfFile(card::Outcome<CardFile> file, std::vector<VirtualCard>& cards, std::vector<CardFile>& files) {
    if (!file) {
        Complain(file.error());
        return false;
    }
    cards.push_back(file->Card());
    files.push_back(std::move(file.value()));
    return true;
}
} // namespace

bool OpenCards(const SimOptions& options, std::vector<VirtualCard>& cards, std::vector<CardFile>& files) {
    // The one card of a run without --cards or --control: its file gives its UID.
    if (options.sequence.empty() && !options.control) {
        if (options.cardPath.empty()) {
            cards.emplace_back(options.uid);
            return true;
        }
        return AddCardOfFile(CardFile::Open(options.cardPath, options.uid), cards, files);
    }
    const std::vector<VirtualCard::Uid> uids = CardsOfTurns(options.sequence);
    if (options.cardPath.empty()) {
        for (const auto& uid : uids)
            cards.emplace_back(uid);
        return true;
    }
    if (!std::filesystem::is_directory(options.cardPath)) {
        Complain(std::string(options.control ? "with --control" : "with --cards") +
                 ", --card names a folder holding one file per card; " + options.cardPath + " is not a folder");
        return false;
    }
    for (const auto& uid : uids) {
        const auto path = FileForUid(options.cardPath, uid);
        if (!path || !AddCardOfFile(OpenFileOfCard(*path, uid), cards, files))
            return false;
    }
    return true;
}

namespace {
card::Outcome<int> CardNamed(const VirtualCard::Uid& uid, ControlledField& field, const std::string& folder,
                             std::vector<CardFile>& files) {
    if (const int known = field.Find(uid); known >= 0)
        return card::Outcome<int>::Ok(known);
    if (folder.empty())
        return card::Outcome<int>::Ok(field.Add(VirtualCard(uid)));
    const auto path = FileForUid(folder, uid);
    if (!path)
        return card::Outcome<int>::Fail("two files hold card " + UidText(uid));
    auto file = OpenFileOfCard(*path, uid);
    if (!file)
        return card::Outcome<int>::Fail(file.error());
    const int added = field.Add(file->Card());
    files.push_back(std::move(file.value()));
    return card::Outcome<int>::Ok(added);
}
} // namespace

card::Outcome<CommandCards> CardsOfCommand(const ControlCommand& command, ControlledField& field,
                                           const std::string& folder, std::vector<CardFile>& files) {
    CommandCards cards;
    if (command.kind != ControlCommand::Kind::Present && command.kind != ControlCommand::Kind::Swap)
        return card::Outcome<CommandCards>::Ok(cards);
    const auto found = CardNamed(command.uid, field, folder, files);
    if (!found)
        return card::Outcome<CommandCards>::Fail(found.error());
    cards.index = *found;
    if (command.swapTo) {
        const auto swapFound = CardNamed(*command.swapTo, field, folder, files);
        if (!swapFound)
            return card::Outcome<CommandCards>::Fail(swapFound.error());
        cards.swapIndex = *swapFound;
    }
    return card::Outcome<CommandCards>::Ok(cards);
}

} // namespace cardrw::sim
