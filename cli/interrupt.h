#pragma once

namespace cardrw::cli {

// Set by SIGINT or SIGTERM (on Windows: Ctrl+C or Ctrl+Break, and the console closed, a logoff or a
// shutdown); the reader's line is cancelled by it.
bool Interrupted();
// 130 after SIGINT (Ctrl+C), 143 after SIGTERM (the console closed).
int InterruptExitStatus();
void InstallInterruptHandler();

} // namespace cardrw::cli
