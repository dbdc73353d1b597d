#include "cli/exit_status_help.h"

#include "cli/exit_status.h"

#include <csignal>

namespace cardrw::cli {

namespace {
std::string N(Outcome outcome) {
    return std::to_string(StatusOf(outcome));
}

// What ends a run from outside, as each system says it (cli/interrupt.cpp).
std::string InterruptedWords() {
#ifdef _WIN32
    return " ended by Ctrl+C or Ctrl+Break,\n" + std::to_string(128 + SIGTERM) +
           " when the console was closed (or at logoff or shutdown).";
#else
    return " ended by SIGINT, " + std::to_string(128 + SIGTERM) + " by SIGTERM.";
#endif
}

std::string HelpText() {
    return "Exit status: " + N(Outcome::Ok) + " success; " + N(Outcome::ReaderFailure) +
           " the reader reported another failure, only part of a sector or card was\n"
           "read or written, the files compared differ or a block is no value block, a file could not be\n"
           "saved, or the restore was not confirmed;\n" +
           N(Outcome::BadArgument) + " bad argument (an empty value is one, for every option); " +
           N(Outcome::PortFailed) + " the port could not be opened or was\nlost; " + N(Outcome::NoReply) +
           " no reply; " + N(Outcome::BadCheck) + " bad check byte; " + N(Outcome::NoCard) + " no card; " +
           N(Outcome::AuthFailed) + " authentication failed;\n" + N(Outcome::BadReply) +
           " a reply the reader never sends for this request; " + N(Outcome::NotVerified) +
           " written, not verified (the key cannot read\nthe sector back); " + N(Outcome::VerifyFailed) +
           " written, but the sector reads back otherwise; " + N(Outcome::CardSwapped) +
           " a card other than the one\nthe work began with answered;\n" + N(Outcome::JournalFailed) +
           " the issuance journal cannot be opened, read or written (issue, journal); " + N(Outcome::CardOfOtherJob) +
           " a card presented\nholds a record of another job and was not written (issue); " + N(Outcome::Interrupted) +
           InterruptedWords();
}
} // namespace

const std::string& ExitStatusHelp() {
    static const std::string text = HelpText();
    return text;
}

} // namespace cardrw::cli
