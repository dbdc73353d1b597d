#include "cli/command_line.h"
#include "cli/exit_status_help.h"

#include "reader/outcome.h"

namespace cardrw::cli {

namespace {
const CLI::Validator& NotEmpty() {
    // No description: the check says nothing in --help, where no option gives empty a meaning.
    static const CLI::Validator check(
        [](const std::string& value) { return value.empty() ? std::string("an empty value") : std::string(); }, "",
        "NOT_EMPTY");
    return check;
}

bool TakesAValue(const CLI::Option& option) {
    return option.get_items_expected_max() > 0;
}
} // namespace

void RefuseEmptyValues(CLI::App& app) {
    for (CLI::Option* option : app.get_options())
        if (TakesAValue(*option))
            option->check(NotEmpty());
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        RefuseEmptyValues(*command);
}

std::map<CLI::App*, DeclaredCommand> DeclareCommandLine(CLI::App& app, GlobalOptions& global) {
    app.allow_extras();
    app.fallthrough(); // global options also after the command
    AddGlobalOptions(app, global);

    std::map<CLI::App*, DeclaredCommand> runs;
    for (const CommandEntry& entry : Commands()) {
        CLI::App* command = app.add_subcommand(entry.name, entry.description);
        CommandRun run = entry.declareRequest ? RunOnce(entry.declareRequest(*command)) : entry.declare(*command);
        command->footer(command->get_footer().empty() ? ExitStatusHelp()
                                                      : command->get_footer() + "\n\n" + ExitStatusHelp());
        runs[command] = {&entry, std::move(run)};
    }
    app.footer(ExitStatusHelp()); // after the commands, which would inherit it and print it twice
    app.require_subcommand(0, 1);
    RefuseEmptyValues(app);
    return runs;
}

} // namespace cardrw::cli
