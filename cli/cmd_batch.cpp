#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/exit_status_help.h"
#include "cli/interrupt.h"
#include "cli/terminal_observer.h"
#include "operations/batch.h"
#include "operations/field_poll.h"
#include "reader/failure.h"

namespace cardrw::cli {

namespace {
const char* const kBatchHelp =
    "Waits for each card presented, applies the request, beeps once when it succeeded and three times when it did "
    "not, prints one line (or one JSON "
    "object) per card, and waits until two polls in a row find the field empty before it takes the next card. Ends "
    "after --count cards (at once, with the last card still in the field), on "
    "Ctrl+C or SIGTERM (after the outstanding reply, with 130 or 143), or when the port is lost (3). A reply that "
    "names another card than the one polled is reported as a swapped card (11). 'cardrw-cli batch OP --help' "
    "lists OP's options.";

struct BatchOptions {
    std::string count = "0";
    std::string poll = std::to_string(kDefaultPollMs);
    std::string ms = "50";
};

struct BatchOperation {
    CLI::App* command;
    RequestBuild build;
    std::shared_ptr<BatchOptions> options;
};
} // namespace

CommandRun DeclareBatch(CLI::App& command) {
    command.footer(kBatchHelp);
    auto operations = std::make_shared<std::vector<BatchOperation>>();
    for (const CommandEntry& entry : Commands()) {
        if (!entry.batchable)
            continue;
        CLI::App* op =
            command.add_subcommand(entry.name, std::string("For every card presented: ") + entry.description);
        auto o = std::make_shared<BatchOptions>();
        op->add_option("--count", o->count, "Stop after this many cards (default 0: until Ctrl+C).")->type_name("N");
        op->add_option("--poll", o->poll,
                       "Look for a card this often, in ms (default " + std::to_string(kDefaultPollMs) + ").")
            ->type_name("MS");
        op->add_option("--ms", o->ms, "Length of each beep, 0 to 65535 ms (default 50).")->type_name("MS");
        op->footer("");
        RequestBuild build = entry.declareRequest(*op);
        const std::string own = op->get_footer();
        op->footer(std::string(kBatchHelp) + (own.empty() ? "" : "\n\n" + own) + "\n\n" + ExitStatusHelp());
        operations->push_back({op, std::move(build), o});
    }
    return [operations](CommandContext& context) -> int {
        for (const BatchOperation& op : *operations) {
            if (op.command->parsed() == 0)
                continue;
            // Every argument is checked before the port opens.
            const Request request = op.build();
            const BatchSettings settings{NumberArgument("--count", op.options->count, 0, INT32_MAX),
                                         NumberArgument("--poll", op.options->poll, 1, INT32_MAX),
                                         NumberArgument("--ms", op.options->ms, 0, 65535)};
            ReaderLine& line = context.reader.Open();
            InstallInterruptHandler();
            TerminalObserver observer(line.output);
            const Outcome worst = RunBatch(*line.reader, request, settings, observer);
            return ExitStatusOf(worst);
        }
        throw Failure{Outcome::BadArgument, "batch takes read, write, change-key or change-keys."};
    };
}

} // namespace cardrw::cli
