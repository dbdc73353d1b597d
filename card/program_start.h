#pragma once

#include <QTranslator>

namespace cardrw::card {

// Whether the command line asks only for the help or the version (-h, --help, --help-all, -v,
// --version): a window program prints them without connecting to a display.
bool AsksForHelpOrVersion(int argc, char** argv);

// Makes stdout and stderr write their bytes as given, lines ending in "\n" as on Linux, not "\r\n"
// (Windows' text mode); nothing elsewhere.
void UseBinaryStandardStreams();

// Loads Qt's own texts (the buttons of a message box, the file dialogs) for the system's language
// from Qt's translations folder into `translator` and installs it; false, and nothing installed,
// where Qt has none for the language (or Debian's qt6-translations-l10n is not installed).
bool InstallQtTranslation(QTranslator& translator);

} // namespace cardrw::card
