#include "cli/exit_status.h"

#include "cli/interrupt.h"

namespace cardrw::cli {

int StatusOf(Outcome outcome) {
    // No default: a new outcome does not compile until it has its status here.
    switch (outcome) {
    case Outcome::Ok:
        return kExitOk;
    case Outcome::ReaderFailure:
        return kExitReaderFailure;
    case Outcome::BadArgument:
        return kExitBadArgument;
    case Outcome::PortFailed:
        return kExitPortFailed;
    case Outcome::NoReply:
        return kExitNoReply;
    case Outcome::BadCheck:
        return kExitBadCheck;
    case Outcome::NoCard:
        return kExitNoCard;
    case Outcome::AuthFailed:
        return kExitAuthFailed;
    case Outcome::BadReply:
        return kExitBadReply;
    case Outcome::NotVerified:
        return kExitNotVerified;
    case Outcome::VerifyFailed:
        return kExitVerifyFailed;
    case Outcome::CardSwapped:
        return kExitCardSwapped;
    case Outcome::Interrupted:
        return kExitInterrupted;
    case Outcome::JournalFailed:
        return kExitJournalFailed;
    case Outcome::CardOfOtherJob:
        return kExitCardOfOtherJob;
    }
    return kExitReaderFailure; // not an Outcome at all
}

int ExitStatusOf(Outcome outcome) {
    return Interrupted() ? InterruptExitStatus() : StatusOf(outcome);
}

} // namespace cardrw::cli
