#include "cli/argument_checks.h"
#include "cli/card_target_options.h"
#include "cli/command.h"

namespace cardrw::cli {

RequestBuild DeclareChangeKey(CLI::App& command) {
    auto target = AddTargetOptions(command);
    auto newKey = std::make_shared<std::string>();
    // Required: a key nobody typed must never reach the card.
    command.add_option("--new-key", *newKey, "The new key, 12 hexadecimal digits (required).")
        ->type_name("HEX12")
        ->required();
    return [target, newKey] {
        return Request{BuildChangeKeyFrame(CheckedTarget(*target), KeyArgument("--new-key", *newKey)), pkChangeKey};
    };
}

} // namespace cardrw::cli
