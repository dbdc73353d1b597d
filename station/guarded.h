#pragma once

#include <QString>

#include <functional>

namespace cardrw::station {

// Runs what a person started (a click, a key, a report the card work sent back): whatever it
// throws is shown by `show` and goes no further, for Qt's event loop must never see an exception.
void Guarded(const std::function<void()>& action, const std::function<void(const QString& error)>& show);

} // namespace cardrw::station
