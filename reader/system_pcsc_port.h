#pragma once

#include "reader/pcsc_port.h"

#include <memory>
#include <string>
#include <vector>

namespace cardrw {

// The PC/SC readers the system has (pcsc-lite, or winscard on Windows), in the order PC/SC lists
// them; none when the service is not running or has no reader. Throws nothing.
std::vector<std::string> ListedPcscReaders();

// The reader with this name, through the system's PC/SC service. Throws Failure
// (Outcome::PortFailed) saying why when the service is not running or has no such reader.
std::unique_ptr<PcscPort> OpenPcscPort(const std::string& readerName);

} // namespace cardrw
