#include "cli/command.h"
#include "cli/perform.h"

namespace cardrw::cli {

CommandRun RunOnce(RequestBuild build) {
    return [build](const GlobalOptions& options) {
        const Request request = build(); // every argument is checked before the port opens
        ReaderLine line = OpenReaderLine(options);
        InstallInterruptHandler();
        try {
            const ReplyOutcome outcome = Perform(*line.session, request, line.waitMs);
            line.output.Reply(outcome);
            line.session->Settle(line.waitMs);
            return Interrupted() ? InterruptExitStatus() : static_cast<int>(outcome.exit);
        } catch (const Failure&) {
            // A late reply must not reach the next program that opens the port.
            line.session->Settle(line.waitMs);
            throw;
        }
    };
}

} // namespace cardrw::cli
