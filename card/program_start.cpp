#include "card/program_start.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace cardrw::card {

bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false; // what follows is a device path, not an option
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version", "-?"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

void UseBinaryStandardStreams() {
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool InstallQtTranslation(QTranslator& translator) {
    // qt_ gathers Qt's modules (qtbase_ among them); qtbase_ alone where a system ships only that.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qt", "qtbase"})
        if (translator.load(QLocale(), QString::fromLatin1(name), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(&translator);
    return false;
}

} // namespace cardrw::card
