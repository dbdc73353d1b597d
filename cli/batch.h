#pragma once

#include "cli/global_options.h"
#include "cli/request.h"

namespace cardrw::cli {

struct BatchSettings {
    int32_t count = 0; // 0: until interrupted
    int32_t pollMs = 200;
    int32_t beepMs = 50;
};

// Applies the request to every card presented, once each, until `count` cards, an interrupt
// (130/143, after the outstanding reply) or a lost port (Failure, exit 3). Returns the worst
// exit status of the cards.
int RunBatch(ReaderLine& line, const Request& request, const BatchSettings& settings);

} // namespace cardrw::cli
