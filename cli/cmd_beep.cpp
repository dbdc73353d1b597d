#include "cli/argument_checks.h"
#include "cli/command.h"

namespace cardrw::cli {

RequestBuild DeclareBeep(CLI::App& command) {
    auto ms = std::make_shared<std::string>("50");
    command.add_option("--ms", *ms, "Beep length in milliseconds, 0 to 65535 (default 50).")->type_name("MS");
    return [ms] { return Request{BuildBeepFrame(NumberArgument("--ms", *ms, 0, 65535)), pkBeep}; };
}

} // namespace cardrw::cli
