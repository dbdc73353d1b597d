#pragma once

#include <QString>

#include <optional>
#include <string>

namespace cardrw::station {

// What the station says of a job name, an operator's name or a reason that issuance/job_rules
// refuses: a sentence for the page's status, in the window's language; nothing when it is taken.
std::optional<QString> JobNameRefusal(const QString& job);
std::optional<QString> OperatorNameRefusal(const QString& name);
// For a release or a re-issue (`reissue`): "Nothing released: ...", of its reason or its operator.
std::optional<QString> AmendmentRefusal(bool reissue, const QString& reason, const QString& operatorName);

} // namespace cardrw::station
