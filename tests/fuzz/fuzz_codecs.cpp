// The text conversions under any text: they either convert or throw the conversion error, and
// what BytesToHexText writes always reads back to the same bytes.
#include "protocol/convert_error.h"
#include "protocol/hex_codec.h"
#include "protocol/str_to_int.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
template <typename F> void Converts(F convert) {
    try {
        convert();
    } catch (const cardrw::EConvertError& e) {
        if (e.Message().find(u"' is not a valid integer value") == std::u16string::npos)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half the input as UTF-16 code units (operators type any character), half as bytes.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::u16string ascii(data, data + size);

    for (const std::u16string& t : {text, ascii}) {
        Converts([&] { cardrw::StrToInt(t); });
        Converts([&] {
            if (cardrw::HexFieldToBytes(t, cardrw::kKeyFill, cardrw::kKeyLength).size() != cardrw::kKeyLength)
                std::abort();
        });
        Converts([&] { cardrw::HexFieldToBytes(t, cardrw::kAccessFill, cardrw::kAccessLength); });
        Converts([&] {
            std::vector<std::u16string> lines;
            size_t start = 0;
            for (size_t nl; (nl = t.find(u'\n', start)) != std::u16string::npos; start = nl + 1)
                lines.push_back(t.substr(start, nl - start));
            lines.push_back(t.substr(start));
            cardrw::HexListToBytes(lines);
        });
    }

    std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, cardrw::kSectorDataBytes));
    bytes.resize(cardrw::kSectorDataBytes);
    const auto back = cardrw::HexListToBytes({cardrw::BytesToHexText(bytes)});
    if (!std::equal(back.begin(), back.end(), bytes.begin()))
        std::abort();
    return 0;
}
