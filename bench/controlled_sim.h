#pragma once

// cardrw-sim --control as a benchmark's child process: its device, and its control channel, each
// command waited for by its acknowledgement with the caller's event loop turning (EventWait).

#include "event_wait.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ControlledSim {
public:
    ControlledSim(const QString& program, const QStringList& arguments) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine())
                said << QString::fromUtf8(process_.readLine()).trimmed();
            EventWait::Wake();
        });
        process_.start(program, arguments);
        if (EventWait::Until([this] { return !said.isEmpty(); }, 30000))
            device = said.takeFirst();
    }
    ~ControlledSim() {
        process_.terminate();
        process_.waitForFinished();
    }

    // Sends a command line and waits until the simulator prints `ack` (the line itself when none is
    // given), that is, until it is in effect. False on an error line or at the deadline.
    bool Command(const QString& line, const QString& ack = {}, int timeoutMs = 30000) {
        process_.write((line + '\n').toUtf8());
        return Await(ack.isEmpty() ? line : ack, timeoutMs);
    }
    // Waits for a line the simulator prints after those already awaited.
    bool Await(const QString& line, int timeoutMs = 30000) {
        qsizetype found = -1;
        const auto seen = [&] {
            for (; found < 0 && awaited_ < said.size(); ++awaited_)
                if (said[awaited_] == line || said[awaited_].startsWith(QLatin1String("error:")))
                    found = awaited_;
            return found >= 0;
        };
        return EventWait::Until(seen, timeoutMs) && said[found] == line;
    }

    QString device;   // empty when the simulator did not start
    QStringList said; // every line printed after the device's path, in order

private:
    QProcess process_;
    qsizetype awaited_ = 0; // lines before this one were looked at by an Await
};
