#include "card/json_members.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cardrw::card {

namespace {
struct Container {
    bool isObject = false;
    size_t object = 0;    // objects: their number
    bool nameNext = true; // objects: a member's name comes next
    size_t element = 0;   // arrays: the element being read
};

// Past the closing quote of the string whose opening quote is at `start`.
size_t StringEnd(std::string_view text, size_t start) {
    size_t i = start + 1;
    while (i < text.size() && text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

// The literal's text as QJsonDocument reads it, so that "\u0035" and "5" are one name.
std::string Decoded(std::string_view literal) {
    const QByteArray array = "[" + QByteArray(literal.data(), static_cast<qsizetype>(literal.size())) + "]";
    return QJsonDocument::fromJson(array).array().at(0).toString().toStdString();
}
} // namespace

std::vector<JsonMember> MembersOf(std::string_view text) {
    std::vector<JsonMember> members;
    std::vector<Container> open;
    std::vector<std::string> path;
    std::string lastName; // of the member whose value is read
    size_t objects = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t end = StringEnd(text, i);
            if (!open.empty() && open.back().isObject && open.back().nameNext) {
                lastName = Decoded(text.substr(i, end - i));
                members.push_back({path, lastName, i, open.back().object});
                open.back().nameNext = false;
            }
            i = end - 1;
        } else if (c == '{' || c == '[') {
            if (!open.empty())
                path.push_back(open.back().isObject ? lastName : "[" + std::to_string(open.back().element) + "]");
            open.push_back({c == '{', c == '{' ? objects++ : 0});
        } else if (c == '}' || c == ']') {
            open.pop_back();
            if (!open.empty())
                path.pop_back();
        } else if (c == ',' && !open.empty()) {
            if (open.back().isObject)
                open.back().nameNext = true;
            else
                ++open.back().element;
        }
    }
    return members;
}

} // namespace cardrw::card
