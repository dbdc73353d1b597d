#pragma once

#include "reader/line.h"
#include "reader/pcsc_profile.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cardrw {

// The PC/SC reader a port names ("pcsc:NAME" gives NAME), or nothing for any other port.
std::optional<std::string> PcscReaderOfPort(std::string_view port);
// The port that names a PC/SC reader: "pcsc:NAME".
std::string PcscPortOf(std::string_view readerName);

// The profile with this id, or with none given (empty) the one the reader's name selects; nothing
// for an id that is no profile.
const ReaderProfile* ChosenProfile(std::string_view readerName, std::string_view id);
// The profiles' ids, "standard, acr122u, ...", for a message that lists them.
std::string ProfileIds();

// The line to the PC/SC reader of this name, holding the reader's port. Throws Failure
// (Outcome::PortFailed) naming the reader, and the readers PC/SC lists, when PC/SC lists no reader
// of this name; and as OpenPcscPort does when the reader does not open. Nothing is sent to a card.
std::unique_ptr<Line> OpenPcscReaderLine(const std::string& readerName, const ReaderProfile& profile,
                                         std::function<void(const QString&)> logLine, std::function<bool()> cancelled);

} // namespace cardrw
