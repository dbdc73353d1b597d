#pragma once

namespace cardrw::cli {

// Set by SIGINT or SIGTERM; the reader's line is cancelled by it.
bool Interrupted();
// 130 after SIGINT, 143 after SIGTERM.
int InterruptExitStatus();
void InstallInterruptHandler();

} // namespace cardrw::cli
