#pragma once

// A desk in the same process for the station's issuance tests: a reader whose field the test's hand
// fills with one card after another, on a scripted line opened in a ReaderSession; and the lists of
// records the cards take.

#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/scripted_line.h"
#include "sim/sim_reader.h"
#include "station/reader_session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cardrw::station::testing {

inline Uid CardUid(int n) {
    return Uid{0xA0, 0x00, 0x00, static_cast<uint8_t>(n)};
}

// The 48 bytes the list gives record n: n in every byte.
inline QString RowData(int n) {
    QStringList bytes;
    for (int i = 0; i < 48; ++i)
        bytes << QStringLiteral("%1").arg(n, 2, 16, QChar('0')).toUpper();
    return bytes.join(' ');
}

// A reader whose field holds one of several cards, or none, as the test's hand puts them. The line
// runs on the session's thread; everything shared is guarded.
struct Desk {
    std::vector<std::unique_ptr<sim::VirtualCard>> cards;
    sim::VirtualCard none;
    sim::SimReader reader{none};
    std::mutex mutex;
    std::atomic<size_t> cardRequests{0};
    std::atomic<size_t> beeps{0};
    std::atomic<size_t> polls{0};
    bool loseNextWriteReply = false;  // the card takes the write, its reply is lost
    bool portLostAtNextWrite = false; // the port goes as the write is sent: nothing reaches the card

    explicit Desk(int count) {
        for (int n = 1; n <= count; ++n)
            cards.push_back(std::make_unique<sim::VirtualCard>(CardUid(n)));
        reader.field = sim::SimReader::Field::NoCard;
    }
    sim::VirtualCard& Card(int n) { return *cards.at(static_cast<size_t>(n - 1)); }
    void Present(int n) {
        const std::lock_guard lock(mutex);
        reader.SetCard(Card(n));
        reader.field = sim::SimReader::Field::OneCard;
    }
    void TakeAway() {
        const std::lock_guard lock(mutex);
        reader.field = sim::SimReader::Field::NoCard;
    }
    // Presents card n while nothing should take it, and takes it away again: true once the idle
    // session polled the field twice and no request reached the card.
    bool PresentUntouched(int n, int deadlineMs) {
        const size_t requests = cardRequests;
        const size_t before = polls;
        Present(n);
        const bool polled = QTest::qWaitFor([&] { return polls >= before + 2; }, deadlineMs);
        TakeAway();
        return polled && cardRequests == requests;
    }
    void LoseNextWriteReply() {
        const std::lock_guard lock(mutex);
        loseNextWriteReply = true;
    }
    std::vector<uint8_t> Sector(int n, size_t sector) {
        const std::lock_guard lock(mutex);
        std::vector<uint8_t> bytes;
        for (size_t block = 0; block < 3; ++block) {
            const auto b = Card(n).Block(sector, block);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return bytes;
    }

    void OpenIn(ReaderSession& session) {
        session.OpenWith(
            [this](std::function<bool()> cancelled) {
                auto line = std::make_unique<ScriptedLine>(
                    [this](std::span<const uint8_t> frame) -> std::optional<std::vector<uint8_t>> {
                        const std::lock_guard lock(mutex);
                        if (frame[1] == CmdWriteSector && std::exchange(portLostAtNextWrite, false))
                            throw Failure{Outcome::PortFailed, "the reader's port was lost"};
                        if (frame.size() > 1 && frame[1] == CmdBeep)
                            ++beeps;
                        if (sim::SimReader::WorksOnCard(frame))
                            ++cardRequests;
                        else
                            ++polls;
                        auto reply = reader.Answer(frame);
                        if (frame[1] == CmdWriteSector && std::exchange(loseNextWriteReply, false))
                            return std::nullopt;
                        return reply;
                    });
                line->CancelWhen(std::move(cancelled));
                return line;
            },
            200);
    }
};

// A list of `rows` records R001, R002... for one sector, record n's bytes all n.
inline QByteArray RecordList(int rows) {
    QByteArray text = "record,data\n";
    for (int n = 1; n <= rows; ++n)
        text += QStringLiteral("R%1,%2\n").arg(n, 3, 10, QChar('0')).arg(RowData(n)).toUtf8();
    return text;
}

} // namespace cardrw::station::testing
