#pragma once

#include "cli/outcome.h"
#include "cli/reader_session.h"
#include "cli/request.h"

namespace cardrw::cli {

// Sends the request and classifies its reply; a write that succeeded is read back and compared.
// No reply is a Failure (exit 4).
ReplyOutcome Perform(ReaderSession& session, const Request& request, int waitMs);

} // namespace cardrw::cli
