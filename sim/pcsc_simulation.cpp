#include "sim/pcsc_simulation.h"

#include "protocol/apdu.h"
#include "protocol/request_frames.h"
#include "sim/complain.h"
#include "sim/served_cards.h"

#include <QCoreApplication>

namespace cardrw::sim {

namespace {
// vpcd's one-byte messages.
constexpr uint8_t kPowerOff = 0, kPowerOn = 1, kReset = 2, kAtrRequest = 4;

std::vector<VirtualCard> AtLeastOneCard(std::vector<VirtualCard> cards, const VirtualCard::Uid& uid) {
    if (cards.empty())
        cards.emplace_back(uid); // never in the reader: the card answering needs one to point at
    return cards;
}

// The APDUs that work on the card, where a card swapped "later" is found swapped.
bool WorksOnCard(std::span<const uint8_t> apdu) {
    if (apdu.size() < 2 || apdu[0] != kApduClass)
        return false;
    const uint8_t ins = apdu[1];
    return ins == kInsGeneralAuthenticate || ins == kInsLegacyAuthenticate || ins == kInsReadBinary ||
           ins == kInsUpdateBinary;
}

// The serial request whose reply `lose` takes away, for the APDU that ends such a request on a
// PC/SC reader: a data block read (read); the write of a sector's last data block, once all three
// are on the card (write); a trailer write (keys). Nothing for other APDUs.
std::optional<uint8_t> RequestEndedBy(std::span<const uint8_t> apdu) {
    if (apdu.size() < 4 || apdu[0] != kApduClass)
        return std::nullopt;
    const uint8_t block = apdu[3];
    if (apdu[1] == kInsReadBinary && block % 4 != 3)
        return CmdReadSector;
    if (apdu[1] == kInsUpdateBinary && block % 4 == 2)
        return CmdWriteSector;
    if (apdu[1] == kInsUpdateBinary && block % 4 == 3)
        return CmdChangeKeysAndAccess;
    return std::nullopt;
}
} // namespace

PcscSimulation::PcscSimulation(const SimOptions& options, std::vector<VirtualCard> cards, std::vector<CardFile> files,
                               const ReaderProfile& profile)
    : options_(options), files_(std::move(files)),
      controlled_(options.control ? std::make_optional<ControlledField>(cards) : std::nullopt),
      cards_(AtLeastOneCard(std::move(cards), options.uid)), card_(cards_.front(), profile), link_(*options.pcsc) {
    link_.Message = [this](std::span<const uint8_t> message) { return Take(message); };
    link_.Connected = [this] {
        poweredOn_ = false;
        card_.Reset();
    };
    link_.Emptied = [this] {
        if (awaiting_ == Awaiting::Empty)
            Release();
    };
    if (controlled_) {
        current_ = -1;
        controlInput_ = std::make_unique<ControlInput>([this](const std::string& text) { RunCommand(text); });
    } else {
        link_.SetInserted(true);
    }
}

std::string PcscSimulation::Name() const {
    QString name = link_.Name();
    name.replace(0, static_cast<qsizetype>(std::char_traits<char16_t>::length(kTcpScheme)), QStringLiteral("vpcd://"));
    return name.toStdString();
}

std::optional<std::vector<uint8_t>> PcscSimulation::Take(std::span<const uint8_t> message) {
    if (message.size() == 1)
        return TakeControl(message[0]);
    if (message.empty())
        return std::nullopt;
    return TakeApdu(message);
}

std::optional<std::vector<uint8_t>> PcscSimulation::TakeControl(uint8_t control) {
    switch (control) {
    case kPowerOn:
        poweredOn_ = true;
        [[fallthrough]];
    case kPowerOff:
    case kReset:
        card_.Reset();
        return std::nullopt;
    case kAtrRequest:
        break;
    default:
        return std::nullopt;
    }
    // vpcd asks for the ATR to know a card is there: that is the reader's poll.
    if (controlled_) {
        std::vector<std::string> lines;
        controlled_->CardFor(false, true, lines);
        Say(lines);
    }
    if (awaiting_ == Awaiting::Card && poweredOn_) {
        // Sent before the lines held, so that the reader has the card once they are read.
        link_.Send(MifareClassic1kAtr());
        Release();
        return std::nullopt;
    }
    return MifareClassic1kAtr();
}

std::optional<std::vector<uint8_t>> PcscSimulation::TakeApdu(std::span<const uint8_t> apdu) {
    if (controlled_) {
        std::vector<std::string> lines;
        const int index = controlled_->CardFor(WorksOnCard(apdu), false, lines);
        Say(lines);
        if (index != current_) {
            // Swapped: the card in the reader left during this APDU, and another one comes.
            PutInReader(index);
            return std::nullopt;
        }
    }
    auto response = card_.Answer(apdu);
    if (card_.CardChanged())
        SaveChanges();
    if (LosesResponse(apdu)) {
        link_.Drop();
        return std::nullopt;
    }
    return response;
}

bool PcscSimulation::LosesResponse(std::span<const uint8_t> apdu) {
    const auto request = RequestEndedBy(apdu);
    if (!controlled_ || !request)
        return false;
    std::vector<std::string> lines;
    const bool lost = controlled_->LosesReply(*request, lines);
    Say(lines);
    return lost;
}

void PcscSimulation::RunCommand(const std::string& text) {
    const auto parsed = ParseControlCommand(text);
    if (!parsed) {
        Say({"error: " + parsed.error()});
        return;
    }
    const auto cards = CardsOfCommand(*parsed, *controlled_, options_.cardPath, files_);
    if (!cards) {
        Say({"error: " + cards.error()});
        return;
    }
    const auto lines = controlled_->Apply(*parsed, cards->index, cards->swapIndex);
    PutInReader(controlled_->Current());
    Say(lines);
}

void PcscSimulation::PutInReader(int index) {
    if (index == current_)
        return;
    if (current_ >= 0) {
        link_.SetInserted(false);
        awaiting_ = Awaiting::Empty;
    }
    current_ = index;
    if (index < 0)
        return;
    card_.SetCard(CardAt(index));
    awaiting_ = Awaiting::Card;
    link_.SetInserted(true);
}

void PcscSimulation::Say(const std::vector<std::string>& lines) {
    held_.insert(held_.end(), lines.begin(), lines.end());
    if (awaiting_ == Awaiting::Nothing)
        Release();
}

void PcscSimulation::Release() {
    awaiting_ = Awaiting::Nothing;
    PrintLines(held_);
    held_.clear();
}

VirtualCard& PcscSimulation::CardAt(int index) {
    if (controlled_)
        return controlled_->Card(index);
    return cards_.front();
}

void PcscSimulation::SaveChanges() {
    if (current_ < 0 || static_cast<size_t>(current_) >= files_.size())
        return;
    const auto saved = files_[static_cast<size_t>(current_)].SaveChanges(CardAt(current_));
    if (!saved) {
        Complain(saved.error());
        QCoreApplication::exit(1);
    }
}

} // namespace cardrw::sim
