#pragma once

// Where each member of each object in a JSON text stands. QJsonDocument forgets both where a
// member stood and that a name was given twice (it keeps the last); a card file must not.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::card {

struct JsonMember {
    std::vector<std::string> path; // names of the members around it, outermost first ("[n]": array element n)
    std::string name;              // with its escapes decoded
    size_t offset = 0;             // byte offset of the name's opening quote
    size_t object = 0;             // which object holds it, counted by opening brace from 0
};

// Every member in the order of the text. `text` must be well-formed JSON.
std::vector<JsonMember> MembersOf(std::string_view text);

} // namespace cardrw::card
