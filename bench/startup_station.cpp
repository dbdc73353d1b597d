// Starts like cardrw-station (application, translations, command line, window, ports asked for after
// it shows) or, with --bare, a plain window of the same size; prints the monotonic clock in ns when
// the window first paints, then exits. startup_driver runs both from exec and compares.
#include "first_paint.h"
#include "station/reader_bar.h"
#include "station/station_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cardrw-station"));
    QApplication::setOrganizationName(QStringLiteral("cardrw"));
    FirstPaintWatch watch;
    std::unique_ptr<QWidget> window;
    QTranslator translator;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 820);
    } else {
        if (translator.load(QLocale(), QStringLiteral("cardrw-station"), QStringLiteral("_"), QStringLiteral(":/i18n")))
            QApplication::installTranslator(&translator);
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("device"));
        parser.process(app);
        auto station = std::make_unique<cardrw::station::StationWindow>();
        station->Bar().FindPorts();
        window = std::move(station);
    }
    window->installEventFilter(&watch);
    window->show();
    return app.exec();
}
