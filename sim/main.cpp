// cardrw-sim: a simulated card reader on a pseudo-terminal (or on a given serial device).

#include "sim/quit_on_signal.h"
#include "sim/served_cards.h"
#include "sim/served_device.h"
#include "sim/sim_options.h"
#include "sim/simulation.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

using namespace cardrw::sim;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("cardrw-sim");
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));

    const auto options = ParseSimOptions(app);
    if (!options)
        return 2;
    std::vector<VirtualCard> cards;
    std::vector<CardFile> files;
    if (!OpenCards(*options, cards, files))
        return 2;
    const auto device = OpenServedDevice(options->device);
    if (!device)
        return 1;
    QuitOnSigintAndSigterm(app);

    Simulation simulation(*options, std::move(cards), std::move(files), device->fd);
    std::printf("%s\n", device->path.c_str());
    std::fflush(stdout);
    return app.exec();
}
