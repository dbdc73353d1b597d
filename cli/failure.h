#pragma once

#include "cli/outcome.h"

#include <QString>

namespace cardrw::cli {

// Ends a command with an exit status and a message for the operator.
struct Failure {
    ExitCode code;
    QString message;
};

} // namespace cardrw::cli
