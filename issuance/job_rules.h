#pragma once

// What the operator types that the journal keeps and its listings and exports show: a job's name,
// the operator's name, the reason of a release or a re-issue. cardrw-cli and the station check them
// by these rules, each program putting its own words around what is wrong.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cardrw::issuance {

// The longest operator's name and reason, in bytes of UTF-8: one line of a report.
inline constexpr size_t kLongestOperatorBytes = 100;
inline constexpr size_t kLongestReasonBytes = 500;

// What is wrong with such a text, in the program's language.
struct TextProblem {
    enum class Kind {
        Blank,   // nothing but blanks, or nothing where a text is needed
        TooLong, // `words` follow the text's name: "longer than 500 bytes"
        Unfit,   // `words` follow the text in quotes: "starts with '='...", "begins or ends with a blank"
    };
    Kind kind;
    QString words;
};

// A job's name: not blank, one line of printable text. Blanks around it are part of the name, as
// journals already hold jobs named so: they stay reachable.
std::optional<TextProblem> JobNameProblem(std::string_view job);

// The operator's name, where one is given (none is no problem): not only blanks, at most
// kLongestOperatorBytes, one line of printable text with no blank around it.
std::optional<TextProblem> OperatorNameProblem(std::string_view name);

// The reason of a release or a re-issue: not blank, at most kLongestReasonBytes, one line of
// printable text with no blank around it.
std::optional<TextProblem> ReasonProblem(std::string_view reason);

} // namespace cardrw::issuance
