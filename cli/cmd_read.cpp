#include "cli/card_target_options.h"
#include "cli/command.h"

namespace cardrw::cli {

RequestBuild DeclareRead(CLI::App& command) {
    command.footer("A sector read only in part prints the reader's status text and shows each byte not read as "
                   "\"--\" (null blocks in JSON).");
    auto target = AddTargetOptions(command);
    return [target] { return Request{BuildReadSectorFrame(CheckedTarget(*target)), pkReadSector}; };
}

} // namespace cardrw::cli
