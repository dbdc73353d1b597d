#include "sim/simulation.h"

#include "protocol/hex_digits.h"
#include "protocol/request_frames.h"
#include "sim/complain.h"
#include "sim/served_cards.h"

#include <QCoreApplication>

#include <cstdio>

namespace cardrw::sim {

namespace {
// --cards without --control: the cards take their turns by the clock.
bool Timed(const SimOptions& options) {
    return !options.sequence.empty() && !options.control;
}

std::vector<VirtualCard> AtLeastOneCard(std::vector<VirtualCard> cards, const VirtualCard::Uid& uid) {
    if (cards.empty())
        cards.emplace_back(uid); // never in the field: the reader needs a card to point at
    return cards;
}
} // namespace

Simulation::Simulation(const SimOptions& options, std::vector<VirtualCard> cards, std::vector<CardFile> files,
                       ServedWire& wire)
    : options_(options), files_(std::move(files)),
      sequence_(options.sequence, Timed(options) ? cards : std::vector<VirtualCard>{}, options.presentMs,
                options.absentMs),
      controlled_(options.control ? std::make_optional<ControlledField>(cards) : std::nullopt),
      cards_(AtLeastOneCard(std::move(cards), options.uid)),
      reader_(sequence_.Size() > 0 ? sequence_.Card(0) : cards_.front()), line_(wire, reader_, options.behaviour) {
    reader_.field = options.control ? SimReader::Field::NoCard : options.field;
    if (sequence_.Size() > 0)
        line_.BeforeAnswer = [this](std::span<const uint8_t> frame) { FollowSequence(frame); };
    if (controlled_) {
        line_.BeforeAnswer = [this](std::span<const uint8_t> frame) { FollowControl(frame); };
        line_.LosesReply = [this](std::span<const uint8_t> frame) { return LosesReply(frame); };
        controlInput_ = std::make_unique<ControlInput>([this](const std::string& text) { RunCommand(text); });
    }
    if (!files_.empty() || (controlled_ && !options.cardPath.empty()))
        line_.AfterChange = [this] { SaveChanges(); };
}

void Simulation::FollowSequence(std::span<const uint8_t> frame) {
    if (!sequenceClock_.isValid())
        sequenceClock_.start();
    PutInField(sequence_.CardFor(sequenceClock_.elapsed(), SimReader::WorksOnCard(frame)));
}

void Simulation::FollowControl(std::span<const uint8_t> frame) {
    std::vector<std::string> lines;
    const int index =
        controlled_->CardFor(SimReader::WorksOnCard(frame), frame.size() > 1 && frame[1] == CmdReadSerial, lines);
    PrintLines(lines);
    PutInField(index);
}

bool Simulation::LosesReply(std::span<const uint8_t> frame) {
    std::vector<std::string> lines;
    const bool lost = controlled_->LosesReply(frame[1], lines);
    PrintLines(lines);
    return lost;
}

void Simulation::RunCommand(const std::string& text) {
    const auto parsed = ParseControlCommand(text);
    if (!parsed) {
        PrintLines({"error: " + parsed.error()});
        return;
    }
    const auto cards = CardsOfCommand(*parsed, *controlled_, options_.cardPath, files_);
    if (!cards) {
        PrintLines({"error: " + cards.error()});
        return;
    }
    PrintLines(controlled_->Apply(*parsed, cards->index, cards->swapIndex));
}

void Simulation::PutInField(int index) {
    reader_.field = index < 0 ? SimReader::Field::NoCard : options_.field;
    if (index < 0)
        return;
    current_ = index;
    reader_.SetCard(CardAt(index));
}

VirtualCard& Simulation::CardAt(int index) {
    if (controlled_)
        return controlled_->Card(index);
    if (sequence_.Size() > 0)
        return sequence_.Card(index);
    return cards_.front();
}

void Simulation::SaveChanges() {
    const auto saved = files_[static_cast<size_t>(current_)].SaveChanges(CardAt(current_));
    if (!saved) {
        Complain(saved.error());
        QCoreApplication::exit(1);
    }
}

} // namespace cardrw::sim
