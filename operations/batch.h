#pragma once

#include "operations/field_poll.h"
#include "operations/request.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

namespace cardrw {

struct BatchSettings {
    int32_t count = 0; // 0: until cancelled
    int32_t pollMs = kDefaultPollMs;
    int32_t beepMs = 50;
};

// Applies the request to every card presented, once each, until `count` cards (the last one need
// not leave the field) or cancelling (after the outstanding reply); a lost port throws Failure
// (Outcome::PortFailed). Each card is reported to the observer. Returns the outcome of the cards that comes
// last in Outcome's list.
Outcome RunBatch(Reader& reader, const Request& request, const BatchSettings& settings, WorkObserver& observer);

} // namespace cardrw
