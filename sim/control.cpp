#include "sim/control.h"

#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "protocol/request_frames.h"
#include "sim/card_sequence.h"

#include <algorithm>
#include <charconv>

namespace cardrw::sim {

namespace {
// The words are views into `line`, so its text must outlive them. A carriage return counts as a
// blank, which lets lines ending in CR LF through.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

constexpr const char* kCommands = "the commands are present UID[>UID], absent, swap UID [later], polls N, "
                                  "lose read|write|keys";

const char* RequestName(ControlCommand::Request request) {
    switch (request) {
    case ControlCommand::Request::Read:
        return "read";
    case ControlCommand::Request::Write:
        return "write";
    case ControlCommand::Request::Keys:
        return "keys";
    }
    return "";
}

// The kind of request a command byte asks for, as `lose` names them; nothing for a poll or a beep.
std::optional<ControlCommand::Request> RequestOf(uint8_t command) {
    switch (command) {
    case cardrw::CmdReadSector:
        return ControlCommand::Request::Read;
    case cardrw::CmdWriteSector:
        return ControlCommand::Request::Write;
    case cardrw::CmdChangeKey:
    case cardrw::CmdChangeKeysAndAccess:
        return ControlCommand::Request::Keys;
    default:
        return std::nullopt;
    }
}
} // namespace

card::Outcome<ControlCommand> ParseControlCommand(std::string_view line) {
    using Result = card::Outcome<ControlCommand>;
    const std::vector<std::string_view> words = Words(line);
    const auto fail = [&](const std::string& takes) { return Result::Fail("'" + std::string(line) + "': " + takes); };
    if (words.empty())
        return fail(kCommands);
    ControlCommand command;
    const std::string_view verb = words[0];
    if (verb == "present" || verb == "swap") {
        command.kind = verb == "present" ? ControlCommand::Kind::Present : ControlCommand::Kind::Swap;
        const bool swap = command.kind == ControlCommand::Kind::Swap;
        const std::string_view card = words.size() >= 2 ? words[1] : std::string_view();
        const size_t arrow = swap ? std::string_view::npos : card.find('>');
        const auto uid = UidFromText(card.substr(0, arrow));
        if (arrow != std::string_view::npos)
            command.swapTo = UidFromText(card.substr(arrow + 1));
        if (!uid || (arrow != std::string_view::npos && !command.swapTo) || words.size() > (swap ? 3u : 2u) ||
            (words.size() == 3 && words[2] != "later"))
            return fail(swap ? "swap takes a UID of exactly 8 hexadecimal digits, then optionally 'later'"
                             : "present takes a UID of exactly 8 hexadecimal digits, or two as A>B");
        if (command.swapTo == uid)
            return fail("present A>B swaps a card for another card, not for itself");
        command.uid = *uid;
        command.later = words.size() == 3;
        return Result::Ok(command);
    }
    if (verb == "absent") {
        if (words.size() != 1)
            return fail("absent takes nothing more");
        command.kind = ControlCommand::Kind::Absent;
        return Result::Ok(command);
    }
    if (verb == "polls") {
        int count = 0;
        const std::string_view number = words.size() == 2 ? words[1] : std::string_view();
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
        if (words.size() != 2 || error != std::errc() || end != number.data() + number.size() || count < 1)
            return fail("polls takes a number above 0");
        command.kind = ControlCommand::Kind::Polls;
        command.count = count;
        return Result::Ok(command);
    }
    if (verb == "lose") {
        const std::string_view what = words.size() == 2 ? words[1] : std::string_view();
        command.kind = ControlCommand::Kind::Lose;
        if (what == "read")
            command.request = ControlCommand::Request::Read;
        else if (what == "write")
            command.request = ControlCommand::Request::Write;
        else if (what == "keys")
            command.request = ControlCommand::Request::Keys;
        else
            return fail("lose takes read, write or keys");
        return Result::Ok(command);
    }
    return fail(std::string("unknown command; ") + kCommands);
}

std::string ControlAcknowledgement(const ControlCommand& command) {
    switch (command.kind) {
    case ControlCommand::Kind::Present:
        return "present " + UidText(command.uid) + (command.swapTo ? ">" + UidText(*command.swapTo) : "");
    case ControlCommand::Kind::Absent:
        return "absent";
    case ControlCommand::Kind::Swap:
        return "swap " + UidText(command.uid) + (command.later ? " later" : "");
    case ControlCommand::Kind::Polls:
        return "polls " + std::to_string(command.count);
    case ControlCommand::Kind::Lose:
        return std::string("lose ") + RequestName(command.request);
    }
    return {};
}

ControlledField::ControlledField(std::vector<VirtualCard> cards) : cards_(cards.begin(), cards.end()) {}

int ControlledField::Find(const VirtualCard::Uid& uid) const {
    const auto found =
        std::find_if(cards_.begin(), cards_.end(), [&](const VirtualCard& card) { return card.GetUid() == uid; });
    return found == cards_.end() ? -1 : static_cast<int>(found - cards_.begin());
}

int ControlledField::Add(VirtualCard card) {
    cards_.push_back(std::move(card));
    return Size() - 1;
}

std::vector<std::string> ControlledField::Apply(const ControlCommand& command, int index, int swapIndex) {
    switch (command.kind) {
    case ControlCommand::Kind::Present:
        current_ = index;
        swapTo_ = swapIndex;
        break;
    case ControlCommand::Kind::Absent:
        current_ = -1;
        swapTo_ = -1;
        break;
    case ControlCommand::Kind::Swap:
        if (current_ < 0)
            return {"error: swap needs a card in the field"};
        if (index == current_)
            return {"error: swap takes another card than the one in the field"};
        if (command.later)
            swapTo_ = index;
        else
            current_ = index;
        break;
    case ControlCommand::Kind::Polls:
        awaited_.push_back({polls_ + command.count, ControlAcknowledgement(command)});
        return {};
    case ControlCommand::Kind::Lose:
        // Not tied to the card in the field: presenting or taking away a card leaves it waiting.
        ++toLose_[static_cast<int>(command.request)];
        break;
    }
    return {ControlAcknowledgement(command)};
}

int ControlledField::CardFor(bool worksOnCard, bool isPoll, std::vector<std::string>& lines) {
    // The swap comes before the return, so the request that triggers it is already answered by the
    // new card. Clearing swapTo_ makes it happen once.
    if (worksOnCard && swapTo_ >= 0 && current_ >= 0) {
        lines.push_back("swapped " + UidText(cards_[static_cast<size_t>(current_)].GetUid()) + ">" +
                        UidText(cards_[static_cast<size_t>(swapTo_)].GetUid()));
        current_ = swapTo_;
        swapTo_ = -1;
    }
    if (isPoll) {
        ++polls_;
        for (auto it = awaited_.begin(); it != awaited_.end();) {
            // One poll can release several waiting entries; they come out in the order they were
            // given. erase returns the next entry, so `it` is advanced by hand just in the other
            // branch.
            if (it->at <= polls_) {
                lines.push_back(it->line);
                it = awaited_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return current_;
}

bool ControlledField::LosesReply(uint8_t command, std::vector<std::string>& lines) {
    const auto request = RequestOf(command);
    if (!request || toLose_[static_cast<int>(*request)] == 0)
        return false;
    --toLose_[static_cast<int>(*request)];
    lines.push_back(std::string("lost ") + RequestName(*request));
    return true;
}

} // namespace cardrw::sim
