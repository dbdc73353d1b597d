#pragma once

#include "reader/outcome.h"

#include <QString>

namespace cardrw {

// Ends a request, a piece of card work or a command, with its outcome and a message for the operator.
struct Failure {
    Outcome code;
    QString message;
};

} // namespace cardrw
