#pragma once

// A private PC/SC service for a test (scripts/pcsc-stand.sh): pcscd with vpcd's virtual readers,
// whose cards connect on 127.0.0.1 ports picked here. Stopping it is unplugging every reader.
//
//     TEST_F(PcscStandTest, ...) {
//         PcscStand stand("ACS ACR122U PICC Interface");
//         ASSERT_TRUE(stand.Ready()) << stand.Problem();
//         ... OpenPcscPort(stand.ReaderName(0)) ..., a card on 127.0.0.1:stand.VpcdPort(0)
//
// The test process reaches it through PCSCLITE_CSOCK_NAME, which pcsc-lite reads once a process:
// every stand of a process uses the same socket directory, one stand at a time.

#include "reader/system_pcsc_port.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef CARDRW_PCSC_STAND_SCRIPT
#error "CARDRW_PCSC_STAND_SCRIPT names scripts/pcsc-stand.sh"
#endif

inline constexpr char kVpcdDriver[] = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

// Why a stand cannot run here, or nothing when it can.
inline QString PcscStandMissing() {
    if (geteuid() != 0)
        return QStringLiteral("the PC/SC test stand needs root (pcscd in a mount namespace of its own)");
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    if (QStandardPaths::findExecutable(QStringLiteral("pcscd")).isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("pcscd"), sbin).isEmpty())
        return QStringLiteral("pcscd is not installed (Debian package pcscd)");
    if (!QFileInfo::exists(QString::fromLatin1(kVpcdDriver)))
        return QStringLiteral("%1 is missing (Debian package vsmartcard-vpcd)").arg(QString::fromLatin1(kVpcdDriver));
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return QStringLiteral("unshare is not installed (Debian package util-linux)");
    return {};
}

// Skips the test, saying why, where no stand can run.
class PcscStandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = PcscStandMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }
};

class PcscStand {
public:
    // Starts a stand with one vpcd reader of this name and waits until PC/SC lists both its slots.
    explicit PcscStand(std::string name, int waitMs = 30000) : name_(std::move(name)) {
        for (int attempt = 0; attempt < 3 && !Ready(); ++attempt) // a port picked may be taken meanwhile
            Start(waitMs);
    }
    ~PcscStand() { Unplug(); }
    PcscStand(const PcscStand&) = delete;
    PcscStand& operator=(const PcscStand&) = delete;

    bool Ready() const { return ready_; }
    // Why the stand is not ready, with what pcscd said.
    QString Problem() const { return problem_ + QStringLiteral("\n") + log_; }

    // The reader as PC/SC lists it: vpcd's first slot, or its second.
    std::string ReaderName(int slot = 0) const { return name_ + (slot == 0 ? " 00 00" : " 00 01"); }
    // Where that slot's card connects to vpcd, on 127.0.0.1.
    uint16_t VpcdPort(int slot = 0) const { return static_cast<uint16_t>(port_ + slot); }

    // Stops pcscd, as pulling every reader out: returns once it has ended.
    void Unplug() {
        ready_ = false;
        if (!stand_)
            return;
        stand_->terminate();
        if (!stand_->waitForFinished(30000))
            stand_->kill();
        stand_->waitForFinished(5000);
        log_ += QString::fromLocal8Bit(stand_->readAllStandardError());
        stand_.reset();
    }

private:
    static QString SocketDirectory() {
        static QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/cardrw-pcsc-XXXXXX"));
        return directory.path();
    }

    // Two free ports from here on (vpcd gives each reader two slots, the second on the next port),
    // below the range the system hands out to outgoing connections.
    static bool Free(uint16_t port) {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }
    static uint16_t PickPort() {
        for (;;) {
            const auto port = static_cast<uint16_t>(QRandomGenerator::global()->bounded(20000, 32000));
            if (Free(port) && Free(static_cast<uint16_t>(port + 1)))
                return port;
        }
    }

    void Start(int waitMs) {
        Unplug();
        port_ = PickPort();
        const QStringList arguments{QStringLiteral(CARDRW_PCSC_STAND_SCRIPT), QStringLiteral("--stop-on-eof"),
                                    SocketDirectory(),
                                    QStringLiteral("%1=%2").arg(port_).arg(QString::fromStdString(name_))};
        stand_ = std::make_unique<QProcess>();
        stand_->start(QStringLiteral("bash"), arguments); // its standard input stays open: --stop-on-eof
        QElapsedTimer clock;
        clock.start();
        if (!ReadinessLine(clock, waitMs) || !Listed(clock, waitMs))
            Unplug();
    }

    bool ReadinessLine(const QElapsedTimer& clock, int waitMs) {
        const QByteArray prefix = "export PCSCLITE_CSOCK_NAME=";
        while (!stand_->canReadLine()) {
            if (stand_->state() == QProcess::NotRunning || clock.elapsed() > waitMs) {
                problem_ = QStringLiteral("the PC/SC stand did not say it was up");
                return false;
            }
            stand_->waitForReadyRead(100);
        }
        const QByteArray line = stand_->readLine().trimmed();
        if (!line.startsWith(prefix)) {
            problem_ = QStringLiteral("the PC/SC stand said: ") + QString::fromLocal8Bit(line);
            return false;
        }
        qputenv("PCSCLITE_CSOCK_NAME", line.mid(prefix.size()));
        return true;
    }

    // Waits until PC/SC lists both slots; a reader whose port was taken after all is never listed.
    bool Listed(const QElapsedTimer& clock, int waitMs) {
        QString said; // by this pcscd
        for (;;) {
            said += QString::fromLocal8Bit(stand_->readAllStandardError());
            const std::vector<std::string> listed = cardrw::ListedPcscReaders();
            bool all = true;
            for (const int slot : {0, 1})
                all = all && std::find(listed.begin(), listed.end(), ReaderName(slot)) != listed.end();
            if (all || said.contains(QStringLiteral("init failed")) || stand_->state() == QProcess::NotRunning ||
                clock.elapsed() > waitMs) {
                log_ += said;
                ready_ = all;
                if (!all)
                    problem_ = QStringLiteral("PC/SC did not list the stand's readers");
                return all;
            }
            QThread::msleep(20);
        }
    }

    std::string name_;
    uint16_t port_ = 0;
    std::unique_ptr<QProcess> stand_;
    bool ready_ = false;
    QString problem_;
    QString log_;
};
