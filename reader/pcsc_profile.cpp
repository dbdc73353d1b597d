#include "reader/pcsc_profile.h"

#include <algorithm>
#include <cctype>

namespace cardrw {

namespace {
std::vector<ReaderProfile> Table() {
    ReaderProfile standard{"standard", "PC/SC readers not listed", {}, 0x00, {0x00}, false, false, false, std::nullopt};

    ReaderProfile acr122u{"acr122u", "ACS ACR122U", {"ACR122"}, 0x00, {0x00, 0x01}, false, false, false, std::nullopt};
    acr122u.beep = std::vector<uint8_t>{0xFF, 0x00, 0x40, 0x00, 0x04, 0x01, 0x00, 0x01, 0x01};

    ReaderProfile acr1252u{"acr1252u", "ACS ACR1252U", {"ACR1252"}, 0x00,        {0x00, 0x01},
                           false,      false,          false,       std::nullopt};

    ReaderProfile omnikey{"omnikey",
                          "HID Omnikey 5422, 5427 CK",
                          {"OMNIKEY 5422", "OMNIKEY 5427"},
                          0x20,
                          {0x00, 0x01},
                          false,
                          false,
                          false,
                          std::nullopt};

    ReaderProfile utrust{"utrust", "Identiv uTrust", {"uTrust"}, 0x00, {0x00}, false, false, false, std::nullopt};

    // Load Key names the key type (60 A, 61 B) instead of a slot: one key of each type at a time.
    ReaderProfile scl3711{"scl3711",   "SCM / Identiv SCL3711", {"SCL3711"}, 0x00, {0x00}, false, false, false,
                          std::nullopt};
    scl3711.keyTypeInLoadKey = true;

    return {standard, acr122u, acr1252u, omnikey, utrust, scl3711};
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    return !part.empty() && found != text.end();
}
} // namespace

const std::vector<ReaderProfile>& ReaderProfiles() {
    static const std::vector<ReaderProfile> profiles = Table();
    return profiles;
}

const ReaderProfile& ProfileForReader(std::string_view readerName) {
    const auto& profiles = ReaderProfiles();
    for (const auto& profile : profiles)
        for (const auto& part : profile.names)
            if (ContainsIgnoringCase(readerName, part))
                return profile;
    return profiles.front();
}

const ReaderProfile* ProfileNamed(std::string_view id) {
    for (const auto& profile : ReaderProfiles())
        if (profile.id == id)
            return &profile;
    return nullptr;
}

} // namespace cardrw
