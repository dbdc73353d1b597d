#pragma once

#include "reader/outcome.h"

namespace cardrw::cli {

// Set by SIGINT or SIGTERM; the reader's line is cancelled by it.
bool Interrupted();
// 130 after SIGINT, 143 after SIGTERM.
int InterruptExitStatus();
void InstallInterruptHandler();

// The exit status of an outcome: kExitInterrupted is 130 or 143 by the signal that ended the work.
int ExitStatusOf(ExitCode code);

} // namespace cardrw::cli
