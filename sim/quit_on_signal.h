#pragma once

#include <QCoreApplication>

namespace cardrw::sim {

// SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and closing the console) end the event loop
// (exit status 0), so the card files and the line are closed cleanly.
void QuitOnInterrupt(QCoreApplication& app);

} // namespace cardrw::sim
