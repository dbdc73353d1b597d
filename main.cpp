// cardrw: the card reader/writer utility's entry: the application object and its one window.

#include "window/dialogs.h"
#include "window/main_form.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cardrw"));
    QApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads and writes MIFARE Classic 1K cards through a serial card "
                                                    "reader. The port box lists the serial ports that open, then "
                                                    "the DEVICE paths given here."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("Further serial device paths to offer."),
                                 QStringLiteral("[DEVICE...]"));
    parser.process(app);

    cardrw::MessageBoxDialogs dialogs;
    cardrw::TForm1 Form1(dialogs, parser.positionalArguments());
    dialogs.SetParent(&Form1);
    Form1.show();
    return app.exec();
}
