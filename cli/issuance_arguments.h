#pragma once

// The files issuance is given: the list of records and its layout, or the one card image every
// card gets. Each is checked whole; a file with problems is a bad argument that lists every one of
// them.

#include "card/card_image.h"
#include "issuance/issuance_file.h"
#include "issuance/layout.h"

#include <map>
#include <string>

namespace cardrw::cli {

issuance::Layout LoadLayoutArgument(const std::string& path);

// `consequence` ends the first line of the refusal: "nothing written".
issuance::IssuanceFile LoadIssuanceArgument(const std::string& path, const issuance::Layout* layout,
                                            const char* consequence);

// The card file (any format) whose image a same-card issue writes to every card: an image no
// card can take is refused with each of its problems.
card::CardImage LoadSameCardImageArgument(const std::string& path, const char* consequence);

// The cells of the row that starts on `line`, by the header's column names.
std::map<std::string, std::string> CellsOfRow(const std::string& path, int line);

} // namespace cardrw::cli
