#pragma once

#include "link/tcp_address.h"
#include "reader/pcsc_profile.h"
#include "sim/card_sequence.h"
#include "sim/sim_line.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

namespace cardrw::sim {

// Where vpcd listens when --pcsc names no address: its own default port on this machine.
inline constexpr char kDefaultVpcdAddress[] = "127.0.0.1:35963";

// What the command line asks of the simulator.
struct SimOptions {
    std::optional<std::string> device;
    std::optional<TcpAddress> listen;  // serve a TCP port instead of a device
    std::optional<TcpAddress> pcsc;    // be the card in vpcd's reader instead of a serial reader
    std::string profile = "standard";  // with pcsc: the PC/SC reader the card is in acts as this one
    bool legacyAuthenticate = false;   // with pcsc: ... and refuses FF 86 whatever its profile says
    bool authenticateEachRead = false; // with pcsc: ... and wants an authentication before each read
    VirtualCard::Uid uid{0x12, 0x34, 0x56, 0x78};
    SimReader::Field field = SimReader::Field::OneCard;
    LineBehaviour behaviour;
    std::string cardPath;
    std::vector<CardTurn> sequence;
    int presentMs = 1500;
    int absentMs = 700;
    bool control = false;
};

// The reader --pcsc, --profile and --quirk say the card is in.
ReaderProfile SimulatedProfile(const SimOptions& options);

// The options of the application's command line; nothing, once said why on standard error, for
// bad arguments (exit status 2). --help and --version print and end the program here.
std::optional<SimOptions> ParseSimOptions(QCoreApplication& app);

} // namespace cardrw::sim
