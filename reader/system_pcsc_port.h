#pragma once

#include "reader/pcsc_port.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardrw {

// The PC/SC readers the system has (pcsc-lite, or winscard on Windows), in the order PC/SC lists
// them; none when the service is not running or has no reader. Throws nothing.
std::vector<std::string> ListedPcscReaders();
// Why PC/SC cannot be asked for its readers (the service is not running, say), in the service's
// own words; nothing when it answers, with readers or without. Throws nothing.
std::optional<std::string> PcscServiceUnanswered();

// The reader with this name, through the system's PC/SC service. Throws Failure
// (Outcome::PortFailed) saying why when the service is not running or has no such reader.
std::unique_ptr<PcscPort> OpenPcscPort(const std::string& readerName);

} // namespace cardrw
