// The rules for a job's name, the operator's name and a release's reason, which cardrw-cli and the
// station both check by.

#include "issuance/job_rules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cardrw::issuance;

TEST(JobRules, EachTextIsTakenOrRefusedForWhatIsWrongWithIt) {
    using Kind = TextProblem::Kind;
    using Rule = std::function<std::optional<TextProblem>(std::string_view)>;
    const Rule job = JobNameProblem, who = OperatorNameProblem, reason = ReasonProblem;
    struct Case {
        const char* name;
        Rule rule;
        std::string text;
        std::optional<Kind> refused; // nothing: taken
        std::string words = {};      // what the refusal says, in part
    };
    const std::string chinese = "\xE6\x9D\x8E"; // 李, three bytes
    std::string name99;
    for (int i = 0; i < 33; ++i)
        name99 += chinese;
    const Case cases[] = {
        {"a job", job, "staff-2027.csv", std::nullopt},
        {"a job with blanks around it, as journals hold some", job, " staff ", std::nullopt},
        {"no job", job, "", Kind::Blank, "empty"},
        {"a blank job", job, " \t ", Kind::Blank, "only blanks"},
        {"a job that is a formula", job, "=HYPERLINK(1)", Kind::Unfit, "starts with '='"},
        {"a job of two lines", job, "staff\nvisitors", Kind::Unfit, "control character U+000A"},
        {"no operator", who, "", std::nullopt},
        {"an operator", who, "Li Na", std::nullopt},
        {"an operator of 99 bytes", who, name99, std::nullopt},
        {"an operator of 102 bytes in 34 characters", who, name99 + chinese, Kind::TooLong, "longer than 100 bytes"},
        {"a blank operator", who, "  ", Kind::Blank, "only blanks"},
        {"an operator with a blank after", who, "Li Na ", Kind::Unfit, "begins or ends with a blank"},
        {"an operator with a tab", who, "Li\tNa", Kind::Unfit, "control character U+0009"},
        {"a reason", reason, "card lost by its holder", std::nullopt},
        {"a reason of 500 bytes", reason, std::string(500, 'x'), std::nullopt},
        {"a reason of 501 bytes", reason, std::string(501, 'x'), Kind::TooLong, "longer than 500 bytes"},
        {"no reason", reason, "", Kind::Blank, "empty"},
        {"a blank reason", reason, "   ", Kind::Blank, "only blanks"},
        {"a reason with a blank before", reason, " lost", Kind::Unfit, "begins or ends with a blank"},
        {"a reason that is a formula", reason, "+1", Kind::Unfit, "starts with '+'"},
        {"a reason with an invisible character", reason, "lost\xE2\x80\x8B", Kind::Unfit, "invisible character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = c.rule(c.text);
        ASSERT_EQ(problem.has_value(), c.refused.has_value()) << (problem ? problem->words.toStdString() : "taken");
        if (!problem)
            continue;
        EXPECT_EQ(problem->kind, *c.refused);
        EXPECT_NE(problem->words.toStdString().find(c.words), std::string::npos) << problem->words.toStdString();
    }
}
