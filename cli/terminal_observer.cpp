#include "cli/terminal_observer.h"
#include "cli/exit_status.h"

#include "cli/interrupt.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "protocol/hex_digits.h"

#include <cstdio>

namespace cardrw::cli {

void TerminalObserver::Progress(size_t step, size_t steps, size_t requests) {
    if (!IsTerminal(stderr))
        return;
    std::fprintf(stderr, "\rsector %zu of %zu, %zu keys tried", step + 1, steps, requests);
    std::fflush(stderr);
    progressShown_ = true;
}

void TerminalObserver::ProgressEnded() {
    if (!progressShown_)
        return;
    std::fputc('\n', stderr);
    progressShown_ = false;
}

void TerminalObserver::ReaderSilent(int polls) {
    PrintLine(stderr, QString("cardrw-cli: the reader does not answer (%1 polls without a reply it could take); still "
                              "polling, Ctrl+C ends")
                          .arg(polls));
}

void TerminalObserver::ReaderAnswersAgain() {
    PrintLine(stderr, "cardrw-cli: the reader answers again");
}

void TerminalObserver::Notice(const QString& text) {
    PrintLine(stderr, "cardrw-cli: " + text);
}

QJsonObject SearchSummaryJson(const CardSearch& search, const CardLink& link) {
    QJsonObject object{{"exit", search.stopped ? ExitStatusOf(search.stopped->code) : kExitOk},
                       {"requests", static_cast<int>(link.requests)},
                       {"bytes_sent", static_cast<int>(link.bytesSent)},
                       {"bytes_received", static_cast<int>(link.bytesReceived)}};
    if (!search.image.uid.empty())
        object["card"] = Text(HexOf(search.image.uid));
    if (search.stopped)
        object["error"] = search.stopped->message;
    return object;
}

} // namespace cardrw::cli
