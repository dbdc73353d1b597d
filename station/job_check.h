#pragma once

#include "card/card_image.h"
#include "issuance/issuance_file.h"

#include <QString>

#include <memory>
#include <vector>

namespace cardrw::station {

// A job's file checked before any card is touched, as the issuance page shows it.

// A list of records, with its layout or with data columns.
struct CheckedList {
    std::shared_ptr<const issuance::IssuanceFile> file; // nothing: refused
    std::vector<issuance::FileProblem> problems;
    QString layoutName;             // the problems are the layout's, named so; empty: the list's
    std::vector<int> layoutSectors; // the sectors the layout writes; empty without a layout
    QString said;                   // why it was refused, or how many records it holds
};
// `layout` empty: the list holds the data columns.
CheckedList CheckListFile(const QString& list, const QString& layout);

// One card image for every card presented.
struct CheckedImage {
    std::shared_ptr<const card::CardImage> image; // nothing: refused
    std::vector<issuance::FileProblem> problems;
    QString said; // why it was refused, or what every card gets
};
CheckedImage CheckImageFile(const QString& path);

} // namespace cardrw::station
