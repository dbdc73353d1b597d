#pragma once

// The real cardrw-sim as a child process: its device's path, and its control channel.

#include "line_helpers.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class Sim {
public:
    explicit Sim(const QStringList& arguments = {}) {
        process_.start(QStringLiteral(CARDRW_SIM_PATH), arguments);
        process_.waitForStarted();
        WaitFor([this] { return process_.canReadLine(); }, 30000);
        path = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Sim() {
        process_.terminate();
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
    QString path;
    QStringList said; // what the simulator printed after its device's path

private:
    QProcess process_;
};
