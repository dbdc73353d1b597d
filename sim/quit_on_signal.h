#pragma once

#include <QCoreApplication>

namespace cardrw::sim {

// SIGINT and SIGTERM end the event loop (exit status 0), so the card files and the terminal are
// closed cleanly.
void QuitOnSigintAndSigterm(QCoreApplication& app);

} // namespace cardrw::sim
