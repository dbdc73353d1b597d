// cardrw-sim: a simulated card reader on a pseudo-terminal, a given serial device or a TCP port, or
// a card in vpcd's virtual PC/SC reader.

#include "sim/pcsc_simulation.h"
#include "sim/quit_on_signal.h"
#include "sim/served_cards.h"
#include "sim/sim_options.h"
#include "sim/simulation.h"
#include "sim/tcp_wire.h"
#ifndef Q_OS_WIN
#include "sim/device_wire.h"
#endif

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

using namespace cardrw::sim;

namespace {
// The wire the options name; nothing, once said why on standard error, when it cannot be opened.
std::unique_ptr<ServedWire> OpenWire(const SimOptions& options) {
    if (options.listen)
        return TcpWire::Listen(*options.listen);
#ifdef Q_OS_WIN
    return nullptr; // the options allow no other wire here
#else
    auto device = OpenServedDevice(options.device);
    if (!device)
        return nullptr;
    return std::make_unique<DeviceWire>(std::move(*device));
#endif
}
} // namespace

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
    if (options->pcsc) {
        QuitOnInterrupt(app);
        PcscSimulation simulation(*options, std::move(cards), std::move(files), SimulatedProfile(*options));
        std::printf("%s\n", simulation.Name().c_str());
        std::fflush(stdout);
        return app.exec();
    }
    const std::unique_ptr<ServedWire> wire = OpenWire(*options);
    if (!wire)
        return 1;
    QuitOnInterrupt(app);

    Simulation simulation(*options, std::move(cards), std::move(files), *wire);
    std::printf("%s\n", wire->Name().c_str());
    std::fflush(stdout);
    return app.exec();
}
