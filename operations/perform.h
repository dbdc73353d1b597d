#pragma once

#include "operations/request.h"
#include "reader/outcome.h"
#include "reader/reader.h"

namespace cardrw {

// Sends the request and classifies its reply; a write that succeeded is read back and compared.
// No reply is a Failure (Outcome::NoReply). A write whose read-back finds the line lost ends as
// Outcome::PortFailed, with its status and not verified.
ReplyOutcome Perform(Reader& reader, const Request& request);

} // namespace cardrw
