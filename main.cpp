// cardrw: the card reader/writer utility's entry: the application object and its one window.

#include "card/program_start.h"
#include "window/dialogs.h"
#include "window/main_form.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTranslator>

namespace {
void Describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Reads and writes MIFARE Classic 1K cards through a serial card "
                                                    "reader. The port box lists the serial ports that open, then "
                                                    "the DEVICE paths given here."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("Further serial device paths to offer."),
                                 QStringLiteral("[DEVICE...]"));
}
} // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    // The help and the version need no display: printed, and the program ends, before the window.
    if (cardrw::card::AsksForHelpOrVersion(argc, argv)) {
        // Without a console (started from a shortcut or a Command Prompt) Windows shows them in a
        // message box; written to a file or a pipe they are the same bytes as on Linux.
        cardrw::card::UseBinaryStandardStreams();
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("cardrw"));
        QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));
        Describe(parser);
        parser.process(app);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cardrw"));
    QApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));
    // Qt's own button texts (OK, Cancel) in the system's language; the window's texts are its own.
    QTranslator qtTranslator;
    cardrw::card::InstallQtTranslation(qtTranslator);
    Describe(parser);
    parser.process(app);

    cardrw::MessageBoxDialogs dialogs;
    cardrw::TForm1 Form1(dialogs, parser.positionalArguments());
    dialogs.SetParent(&Form1);
    Form1.show();
    return app.exec();
}
