#include "card/key_list.h"

#include "card/file_io.h"
#include "card/hex_text.h"
#include "card/printable_text.h"
#include "card/translated.h"
#include "protocol/hex_parse.h"

#include <algorithm>
#include <set>

namespace cardrw::card {

Outcome<std::vector<Key>> ParseKeyList(std::string_view text, std::string_view name) {
    std::vector<Key> keys;
    for (const auto& [number, line] : ContentLines(text)) {
        const auto bytes = ParseHex(line, Key{}.size(), HexGaps::None);
        if (!bytes) {
            //: %1 is the key file's name, %3 the line as written in it.
            return Outcome<std::vector<Key>>::Fail(
                Translated(QT_TRANSLATE_NOOP("cardrw", "%1: line %2: %3 is not a key of 12 hexadecimal digits"),
                           std::string(name), number, Quoted(line, QuoteCut::CardFile)));
        }
        Key key{};
        std::copy(bytes->begin(), bytes->end(), key.begin());
        keys.push_back(key);
    }
    return Outcome<std::vector<Key>>::Ok(std::move(keys));
}

std::string WriteKeyList(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& key : keys)
        text += HexOf(key) + "\n";
    return text;
}

Outcome<std::vector<Key>> LoadKeyFile(const std::string& path) {
    const auto read = ReadSmallFile(path, kMaxKeyFileBytes);
    if (!read)
        return Outcome<std::vector<Key>>::Fail(read.error());
    return ParseKeyList(std::string_view(read->constData(), static_cast<size_t>(read->size())), path);
}

const std::vector<Key>& DefaultKeys() {
    // The compiled-in text is checked by the tests; an error here cannot reach a user.
    static const std::vector<Key> keys = [] {
        const auto parsed = ParseKeyList(DefaultKeysText(), "default.keys");
        return parsed ? parsed.value() : std::vector<Key>{};
    }();
    return keys;
}

void AppendNewKeys(std::vector<Key>& list, std::span<const Key> more) {
    std::set<Key> seen(list.begin(), list.end());
    for (const Key& key : more)
        if (seen.insert(key).second)
            list.push_back(key);
}

} // namespace cardrw::card
