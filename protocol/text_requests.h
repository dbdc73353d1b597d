#pragma once

#include "protocol/request_frames.h"

#include <string>
#include <vector>

namespace cardrw {

// The requests as the window's boxes state them: texts converted with the window's fills and
// messages, then built as typed requests.

// What every card request names: the sector box's index, the key-type box's index
// (0 = key B, 1 = key A) and the text of the key box.
struct CardTarget {
    int sectorIndex = 1;
    int keyTypeIndex = 1;
    std::u16string keyText;
};

// Each builder converts its texts in the order of their offsets; the first bad text throws
// EConvertError and no frame comes out.
ReadSectorFrame BuildReadSectorFrame(const CardTarget& target);
WriteSectorFrame BuildWriteSectorFrame(const CardTarget& target, const std::vector<std::u16string>& dataLines);
ChangeKeyFrame BuildChangeKeyFrame(const CardTarget& target, const std::u16string& newKeyText);
ChangeKeysAndAccessFrame BuildChangeKeysAndAccessFrame(const CardTarget& target, const std::u16string& newKeyAText,
                                                       const std::u16string& accessText,
                                                       const std::u16string& newKeyBText, int modeIndex);

// Mode box position to mode byte: 0 -> 0, 1 -> 1, anything else -> 3.
uint8_t ModeByteForIndex(int modeIndex);

} // namespace cardrw
