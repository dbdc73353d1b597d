#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw {

// How one kind of PC/SC reader takes MIFARE Classic commands, matched by the reader's name.
struct ReaderProfile {
    std::string id;                           // what --profile takes: "standard", "acr122u", ...
    std::string title;                        // the readers it is for, as people call them
    std::vector<std::string> names;           // parts of a PC/SC reader name (case-insensitive) that select it
    uint8_t keyStructure = 0x00;              // P1 of Load Key: 00 volatile, 20 the reader's non-volatile memory
    std::vector<uint8_t> keySlots;            // the key slots cardrw may load, in turn
    bool keyTypeInLoadKey = false;            // Load Key takes the key type (60/61) in P2, not a slot: the
                                              // reader holds one key per type, and an authentication names
                                              // keySlots[0] as its key number
    bool legacyAuthenticate = false;          // FF 88 from the start (FF 86 is tried first otherwise)
    bool authenticateEachRead = false;        // every block read needs its own authentication
    std::optional<std::vector<uint8_t>> beep; // the APDU that sounds the buzzer, when there is one
};

// Every profile, the standard one first.
const std::vector<ReaderProfile>& ReaderProfiles();
// The profile of the first entry whose name part the reader's name holds; the standard one else.
const ReaderProfile& ProfileForReader(std::string_view readerName);
// The profile with this id, or nothing.
const ReaderProfile* ProfileNamed(std::string_view id);

} // namespace cardrw
