#pragma once

// The real cardrw-sim as a child process: the name its reader is reached at, and its control
// channel, on the wire sim_wire.h says.

#include "line_helpers.h"
#include "sim_wire.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class Sim {
public:
    explicit Sim(const QStringList& arguments = {}, SimWire wire = DefaultSimWire()) : wire_(wire) {
        QStringList all = arguments;
        if (wire == SimWire::Tcp)
            all = QStringList{"--listen", "0"} + arguments; // any free port of 127.0.0.1
        process_.start(QStringLiteral(CARDRW_SIM_PATH), all);
        process_.waitForStarted();
        WaitFor([this] { return process_.canReadLine(); }, 30000);
        path = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Sim() {
        if (process_.state() == QProcess::NotRunning)
            return;
#ifdef Q_OS_WIN
        process_.kill(); // a console program takes no close message; its card files are saved at every change
#else
        process_.terminate();
#endif
        process_.waitForFinished();
    }
    // With --control: sends a command and waits until the simulator acknowledges it (by the command
    // in its normal form, or by `ack`), that is, until it is in effect. False when the simulator
    // answers with an error or not before the deadline.
    bool Command(const QString& line, const QString& ack = {}, int timeoutMs = 30000) {
        process_.write((line + '\n').toUtf8());
        return Await(ack.isEmpty() ? line : ack, timeoutMs);
    }
    // Waits for a line the simulator prints; the lines before it are kept in `said`.
    bool Await(const QString& line, int timeoutMs = 30000) {
        bool found = false;
        Settle(
            [&] {
                while (!found && process_.canReadLine()) {
                    said << QString::fromUtf8(process_.readLine()).trimmed();
                    found = said.last() == line || said.last().startsWith("error:");
                }
                return found;
            },
            timeoutMs);
        return found && said.last() == line;
    }
    // Ends the simulator at once, as a reader that loses its power or its cable: no goodbye on the line.
    bool Kill(int timeoutMs = 30000) {
        process_.kill();
        return process_.waitForFinished(timeoutMs);
    }
    // What the simulator said on standard error so far.
    QString Complaints() {
        return complaints_ += QString::fromUtf8(process_.readAllStandardError());
    }
    SimWire Wire() const {
        return wire_;
    }

    QString path;     // a device path, or tcp://127.0.0.1:PORT
    QStringList said; // what the simulator printed after its first line

private:
    SimWire wire_;
    QProcess process_;
    QString complaints_;
};
