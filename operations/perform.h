#pragma once

#include "operations/request.h"
#include "reader/outcome.h"
#include "reader/reader.h"

namespace cardrw {

// Sends the request and classifies its reply; a write that succeeded is read back and compared.
// No reply is a Failure (Outcome::NoReply).
ReplyOutcome Perform(Reader& reader, const Request& request);

} // namespace cardrw
