// cardrw: the card reader/writer utility's entry: the application object and its one window.

#include "card/program_start.h"
#include "link/tcp_address.h"
#include "window/dialogs.h"
#include "window/main_form.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTranslator>

#include <cstdio>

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
// The window opens serial ports only: a network address given is said to be left out, not dropped
// in silence.
QStringList SerialDevicesOnly(const QStringList& devices) {
    QStringList serial;
    QStringList network;
    for (const QString& device : devices)
        (cardrw::NamesNetworkAddress(device) ? network : serial) << device;
    if (!network.isEmpty())
        std::fprintf(stderr,
                     "cardrw: %s not offered: this window opens serial ports only; for a reader on the network "
                     "use cardrw-station or cardrw-cli --port tcp://HOST:PORT\n",
                     network.join(QStringLiteral(", ")).toLocal8Bit().constData());
    return serial;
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
    cardrw::TForm1 Form1(dialogs, SerialDevicesOnly(parser.positionalArguments()));
    dialogs.SetParent(&Form1);
    Form1.show();
    return app.exec();
}
