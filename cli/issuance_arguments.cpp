#include "cli/issuance_arguments.h"

#include "cli/text.h"
#include "cli/whole_card_arguments.h"
#include "issuance/csv_records.h"
#include "operations/same_card_image.h"
#include "reader/failure.h"

#include <QFile>
#include <QStringList>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
[[noreturn]] void Refuse(const std::string& path, const std::vector<FileProblem>& problems, const char* consequence) {
    QString message = Text(path) + ": " + QString::number(problems.size()) +
                      (problems.size() == 1 ? " problem" : " problems") + consequence;
    for (const FileProblem& problem : problems)
        message += "\n  " + ProblemText(problem);
    throw Failure{Outcome::BadArgument, message};
}
} // namespace

Layout LoadLayoutArgument(const std::string& path) {
    LayoutFile file = LoadLayout(path);
    if (!file.layout)
        Refuse(path, file.problems, "");
    return std::move(*file.layout);
}

IssuanceFile LoadIssuanceArgument(const std::string& path, const Layout* layout, const char* consequence) {
    IssuanceFile file = LoadIssuanceFile(path, layout);
    if (!file.Accepted())
        Refuse(path, file.problems, consequence);
    return file;
}

card::CardImage LoadSameCardImageArgument(const std::string& path, const char* consequence) {
    card::CardImage image = LoadImageArgument(path);
    const QStringList problems = CheckSameCardImage(image).problems;
    if (problems.isEmpty())
        return image;
    throw Failure{Outcome::BadArgument, Text(path) + ": " + QString::number(problems.size()) +
                                            (problems.size() == 1 ? " problem" : " problems") + consequence + "\n  " +
                                            problems.join("\n  ")};
}

std::map<std::string, std::string> CellsOfRow(const std::string& path, int line) {
    QFile file(Text(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    const CsvParse csv = ParseCsv(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    std::map<std::string, std::string> cells;
    if (csv.records.empty())
        return cells;
    for (const CsvRecord& record : csv.records) {
        if (record.line != line)
            continue;
        const auto& header = csv.records.front().fields;
        for (size_t i = 0; i < header.size() && i < record.fields.size(); ++i)
            cells[header[i]] = record.fields[i];
    }
    return cells;
}

} // namespace cardrw::cli
