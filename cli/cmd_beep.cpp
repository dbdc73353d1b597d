#include "cli/argument_checks.h"
#include "cli/command.h"

namespace cardrw::cli {

CommandRun DeclareBeep(CLI::App& command) {
    auto ms = std::make_shared<std::string>("50");
    command.add_option("--ms", *ms, "Beep length in milliseconds, 0 to 65535 (default 50).")->type_name("MS");
    command.footer("A PC/SC reader whose profile has no beep command cannot beep: exit 1, nothing sent.");
    const RequestBuild build = [ms] { return Request{BuildBeepFrame(NumberArgument("--ms", *ms, 0, 65535)), pkBeep}; };
    return [build, run = RunOnce(build)](CommandContext& context) {
        build(); // every argument is checked before the port opens
        const ReaderLine& line = context.reader.Open();
        if (!line.reader->CanBeep())
            throw Failure{Outcome::ReaderFailure,
                          "the reader " + line.portName +
                              " cannot beep (its profile has no beep command); nothing was sent"};
        return run(context);
    };
}

} // namespace cardrw::cli
