#include "station/job_check.h"

#include "card/image_file.h"
#include "issuance/layout.h"
#include "operations/restore_write.h"
#include "operations/same_card_image.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

namespace cardrw::station {

using issuance::FileProblem;

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct JobCheckText {
    Q_DECLARE_TR_FUNCTIONS(JobCheck)
};
} // namespace

CheckedList CheckListFile(const QString& list, const QString& layoutPath) {
    CheckedList checked;
    std::optional<issuance::Layout> layout;
    if (!layoutPath.isEmpty()) {
        issuance::LayoutFile file = issuance::LoadLayout(layoutPath.toStdString());
        if (!file.layout) {
            checked.problems = std::move(file.problems);
            checked.layoutName = QFileInfo(layoutPath).fileName();
            checked.said = JobCheckText::tr("The layout %1 cannot be used; nothing is written.").arg(layoutPath);
            return checked;
        }
        layout = std::move(file.layout);
    }
    auto file = std::make_shared<issuance::IssuanceFile>(
        issuance::LoadIssuanceFile(list.toStdString(), layout ? &*layout : nullptr));
    checked.problems = file->problems;
    if (!file->Accepted()) {
        checked.said =
            JobCheckText::tr("The list %1 has %n problem(s); nothing is written until every row can be issued.",
                             nullptr, static_cast<int>(file->problems.size()))
                .arg(list);
        return checked;
    }
    if (layout)
        checked.layoutSectors = layout->Sectors();
    checked.said = JobCheckText::tr("The list holds %n record(s), every one can be issued.", nullptr,
                                    static_cast<int>(file->rows.size()));
    checked.file = std::move(file);
    return checked;
}

CheckedImage CheckImageFile(const QString& path) {
    CheckedImage checked;
    const auto image = card::LoadImageFile(path.toStdString());
    if (!image) {
        checked.problems = {FileProblem{0, QString::fromStdString(image.error())}};
        checked.said = JobCheckText::tr("The card image %1 cannot be used; nothing is written.").arg(path);
        return checked;
    }
    const SameCardImage fit = CheckSameCardImage(*image);
    for (const QString& problem : fit.problems)
        checked.problems.push_back(FileProblem{0, problem});
    if (!checked.problems.empty()) {
        checked.said = JobCheckText::tr("The card image %1 can be written to no card; nothing is written.").arg(path);
        return checked;
    }
    checked.image = std::make_shared<const card::CardImage>(*image);
    checked.said = JobCheckText::tr("Every card presented gets the image's sectors %1, each read back.")
                       .arg(SectorsText(fit.sectors));
    return checked;
}

} // namespace cardrw::station
