#include "operations/beeps.h"

#include "protocol/request_frames.h"

namespace cardrw {

void Beeps(Reader& reader, int beepMs, int count) {
    if (!reader.CanBeep())
        return; // a courtesy: a reader without a buzzer tells by its own light, or not at all
    const auto beep = BuildBeepFrame(beepMs);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            reader.Pause(2 * beepMs); // the beep itself, then the gap
        reader.Request(beep, pkBeep);
    }
}

} // namespace cardrw
