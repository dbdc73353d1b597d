#include "cli/command.h"

namespace cardrw::cli {

RequestBuild DeclareSerial(CLI::App&) {
    return [] { return Request{BuildReadSerialFrame(), pkReadSerial}; };
}

} // namespace cardrw::cli
