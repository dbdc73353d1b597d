#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "operations/perform.h"

namespace cardrw::cli {

CommandRun RunOnce(RequestBuild build) {
    return [build](CommandContext& context) {
        const Request request = build(); // every argument is checked before the port opens
        ReaderLine& line = context.reader.Open();
        InstallInterruptHandler();
        // A late reply must not reach the next program that opens the port: the line is settled
        // when the command ends, however it ends.
        const ReplyOutcome outcome = Perform(*line.reader, request);
        line.output.Reply(outcome);
        return ExitStatusOf(outcome.code);
    };
}

} // namespace cardrw::cli
