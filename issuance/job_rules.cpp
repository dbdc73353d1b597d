#include "issuance/job_rules.h"

#include "card/translated.h"
#include "issuance/utf8_text.h"

#include <QString>

namespace cardrw::issuance {

using card::TranslatedText;

namespace {
bool OnlyBlanks(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().isEmpty();
}

std::optional<TextProblem> BlankProblem(std::string_view text) {
    if (!OnlyBlanks(text))
        return std::nullopt;
    return TextProblem{TextProblem::Kind::Blank, text.empty()
                                                     ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "empty"))
                                                     : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "only blanks"))};
}

// At most `longest` bytes of one line of printable text, with no blank around it.
std::optional<TextProblem> JournalledLineProblem(std::string_view text, size_t longest) {
    if (text.size() > longest)
        //: Said after the name of a text (the reason, --operator); %1 is a number of bytes.
        return TextProblem{TextProblem::Kind::TooLong,
                           TranslatedText(QT_TRANSLATE_NOOP("cardrw", "longer than %1 bytes"), longest)};
    if (const auto problem = PrintableLineProblem(text))
        return TextProblem{TextProblem::Kind::Unfit, QString::fromStdString(*problem)};
    // A blank that nobody sees on screen would make two names that look the same differ.
    if (text.front() == ' ' || text.back() == ' ')
        //: Said of a name in quotes, after it (the reason " lost" begins or ends with a blank).
        return TextProblem{TextProblem::Kind::Unfit,
                           TranslatedText(QT_TRANSLATE_NOOP("cardrw", "begins or ends with a blank"))};
    return std::nullopt;
}
} // namespace

std::optional<TextProblem> JobNameProblem(std::string_view job) {
    if (auto blank = BlankProblem(job))
        return blank;
    if (const auto problem = PrintableLineProblem(job))
        return TextProblem{TextProblem::Kind::Unfit, QString::fromStdString(*problem)};
    return std::nullopt;
}

std::optional<TextProblem> OperatorNameProblem(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    if (auto blank = BlankProblem(name))
        return blank;
    return JournalledLineProblem(name, kLongestOperatorBytes);
}

std::optional<TextProblem> ReasonProblem(std::string_view reason) {
    if (auto blank = BlankProblem(reason))
        return blank;
    return JournalledLineProblem(reason, kLongestReasonBytes);
}

} // namespace cardrw::issuance
