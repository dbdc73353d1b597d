#pragma once

#include "protocol/text_requests.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace cardrw::cli {

// The sector and key a card request authenticates with.
struct TargetOptions {
    std::string sector = "1";
    std::string keyType = "A";
    std::string key = "FFFFFFFFFFFF";
};

std::shared_ptr<TargetOptions> AddTargetOptions(CLI::App& command);
CardTarget CheckedTarget(const TargetOptions& options);

} // namespace cardrw::cli
