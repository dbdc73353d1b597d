// Starts like cardrw (application, command line, window with its port probe) or, with --bare, a
// plain window of the same size; prints the monotonic clock in ns when the window first paints,
// then exits. startup_driver runs both from exec and compares.
#include "bench_support.h"
#include "first_paint.h"

#include <QCommandLineParser>

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cardrw"));
    FirstPaintWatch watch;
    SilentDialogs dialogs;
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->resize(854, 373);
    } else {
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("device"));
        parser.process(app);
        window = std::make_unique<cardrw::TForm1>(dialogs, parser.positionalArguments());
    }
    window->installEventFilter(&watch);
    window->show();
    return app.exec();
}
