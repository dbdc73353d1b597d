#include "cli/exit_status_help.h"

namespace cardrw::cli {

const char* const kExitStatusHelp =
    "Exit status: 0 success; 1 the reader reported another failure, only part of a sector or card was\n"
    "read or written, the files compared differ or a block is no value block, a file could not be\n"
    "saved, or the restore was not confirmed;\n"
    "2 bad argument (an empty value is one, for every option); 3 the port could not be opened or was\n"
    "lost; 4 no reply; 5 bad check byte; 6 no card; 7 authentication failed;\n"
    "8 a reply the reader never sends for this request; 9 written, not verified (the key cannot read\n"
    "the sector back); 10 written, but the sector reads back otherwise; 11 a card other than the one\n"
    "the work began with answered;\n"
    "12 the issuance journal cannot be opened, read or written (issue, journal); 13 a card presented\n"
    "holds a record of another job and was not written (issue); 130 ended by SIGINT, 143 by SIGTERM.";

} // namespace cardrw::cli
