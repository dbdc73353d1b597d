// Starts like cardrw (application, command line, window with its port probe) or, with --bare, a
// plain window of the same size; prints the monotonic clock in ns when the window first paints,
// then exits. startup_driver runs both from exec and compares.
#include "bench_support.h"

#include <QCommandLineParser>
#include <QEvent>

#include <cstring>
#include <memory>

namespace {
class ExposeWatch : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) { // first paint: the window is on screen
            std::printf("%lld\n", static_cast<long long>(NowNs()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cardrw"));
    ExposeWatch watch;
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
