#pragma once

#include "reader/outcome.h"

namespace cardrw::cli {

// Set by SIGINT or SIGTERM; the reader's line is cancelled by it.
bool Interrupted();
// 130 after SIGINT, 143 after SIGTERM.
int InterruptExitStatus();
void InstallInterruptHandler();

// The exit status of an outcome: after SIGINT or SIGTERM, whatever the outcome (a reply that never
// came while the program waited for it included), 130 or 143.
int ExitStatusOf(ExitCode code);

} // namespace cardrw::cli
