#include "station/rule_refusals.h"

#include "issuance/job_rules.h"
#include "issuance/utf8_text.h"

#include <QCoreApplication>

namespace cardrw::station {

using issuance::TextProblem;

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct RuleRefusalText {
    Q_DECLARE_TR_FUNCTIONS(RuleRefusals)
};

QString PrintableText(const QString& text) {
    return issuance::Printable(text);
}

// "the reason ...", said inside the amendment's sentence.
QString ReasonPhrase(const QString& reason, const TextProblem& problem) {
    return problem.kind == TextProblem::Kind::Unfit
               ? RuleRefusalText::tr("the reason \"%1\" %2").arg(PrintableText(reason), problem.words)
               : RuleRefusalText::tr("the reason is %1").arg(problem.words);
}

QString OperatorPhrase(const QString& name, const TextProblem& problem) {
    return problem.kind == TextProblem::Kind::Unfit
               ? RuleRefusalText::tr("the operator's name \"%1\" %2").arg(PrintableText(name), problem.words)
               : RuleRefusalText::tr("the operator's name is %1").arg(problem.words);
}
} // namespace

// The rules check the UTF-8 bytes of a text.
std::optional<QString> JobNameRefusal(const QString& job) {
    const auto problem = issuance::JobNameProblem(job.toStdString());
    if (!problem)
        return std::nullopt;
    if (problem->kind == TextProblem::Kind::Blank)
        return RuleRefusalText::tr("Give the job a name: the journal keeps every card under it.");
    return RuleRefusalText::tr("The job name \"%1\" %2.").arg(PrintableText(job), problem->words);
}

std::optional<QString> OperatorNameRefusal(const QString& name) {
    const auto problem = issuance::OperatorNameProblem(name.toStdString());
    if (!problem)
        return std::nullopt;
    if (problem->kind == TextProblem::Kind::Unfit)
        return RuleRefusalText::tr("The operator's name \"%1\" %2.").arg(PrintableText(name), problem->words);
    return RuleRefusalText::tr("The operator's name is %1.").arg(problem->words);
}

std::optional<QString> AmendmentRefusal(bool reissue, const QString& reason, const QString& operatorName) {
    const auto wrong = issuance::ReasonProblem(reason.toStdString());
    if (wrong && wrong->kind == TextProblem::Kind::Blank)
        return reissue ? RuleRefusalText::tr("Nothing re-issued: give the reason the card is replaced.")
                       : RuleRefusalText::tr("Nothing released: give the reason the record is freed.");
    QString phrase;
    if (wrong)
        phrase = ReasonPhrase(reason, *wrong);
    else if (const auto who = issuance::OperatorNameProblem(operatorName.toStdString()))
        phrase = OperatorPhrase(operatorName, *who);
    else
        return std::nullopt;
    return reissue ? RuleRefusalText::tr("Nothing re-issued: %1.").arg(phrase)
                   : RuleRefusalText::tr("Nothing released: %1.").arg(phrase);
}

} // namespace cardrw::station
