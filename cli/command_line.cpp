#include "cli/command_line.h"

#include "cli/outcome.h"

namespace cardrw::cli {

std::map<CLI::App*, CommandRun> DeclareCommandLine(CLI::App& app, GlobalOptions& global) {
    app.allow_extras();
    app.fallthrough(); // global options also after the command
    AddGlobalOptions(app, global);

    std::map<CLI::App*, CommandRun> runs;
    for (const CommandEntry& entry : Commands()) {
        CLI::App* command = app.add_subcommand(entry.name, entry.description);
        CommandRun run = entry.declareRequest ? RunOnce(entry.declareRequest(*command)) : entry.declare(*command);
        command->footer(command->get_footer().empty() ? std::string(kExitStatusHelp)
                                                      : command->get_footer() + "\n\n" + kExitStatusHelp);
        runs[command] = std::move(run);
    }
    app.footer(kExitStatusHelp); // after the commands, which would inherit it and print it twice
    app.require_subcommand(0, 1);
    return runs;
}

} // namespace cardrw::cli
