#include "cli/card_target_options.h"

#include "cli/argument_checks.h"
#include "cli/text.h"
#include "reader/failure.h"

namespace cardrw::cli {

std::shared_ptr<TargetOptions> AddTargetOptions(CLI::App& command) {
    auto o = std::make_shared<TargetOptions>();
    command.add_option("--sector", o->sector, "Sector 0 to 15 (default 1).")->type_name("N");
    command.add_option("--key-type", o->keyType, "Authenticate with key A or B (default A).")->type_name("A|B");
    command.add_option("--key", o->key, "The key, 12 hexadecimal digits (default FFFFFFFFFFFF).")->type_name("HEX12");
    return o;
}

CardTarget CheckedTarget(const TargetOptions& o) {
    const int32_t sector = NumberArgument("--sector", o.sector, 0, 15);
    const QString keyType = Text(o.keyType).toUpper();
    if (keyType != "A" && keyType != "B")
        throw Failure{Outcome::BadArgument, "--key-type takes A or B."};
    return CardTarget{sector, keyType == "A" ? 1 : 0, KeyArgument("--key", o.key)};
}

} // namespace cardrw::cli
