#pragma once

// The wire the tests start cardrw-sim on: a pseudo-terminal, or a TCP port of 127.0.0.1. Windows
// has no ptys, so there it is always TCP; elsewhere CARDRW_TEST_SIM_WIRE=tcp makes every test that
// takes the default run over TCP.

#include <QString>
#include <QtGlobal>

enum class SimWire { Pty, Tcp };

inline SimWire DefaultSimWire() {
#ifdef Q_OS_WIN
    return SimWire::Tcp;
#else
    return qEnvironmentVariable("CARDRW_TEST_SIM_WIRE") == QLatin1String("tcp") ? SimWire::Tcp : SimWire::Pty;
#endif
}
