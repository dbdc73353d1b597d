#pragma once

#include "reader/reader.h"

namespace cardrw {

// `count` short beeps of `beepMs` each, a gap as long between them, so that three are heard as
// three and not as one long beep: one tells the operator a card is done, three that it is not.
// Nothing is sent to a reader that cannot beep.
void Beeps(Reader& reader, int beepMs, int count);

} // namespace cardrw
