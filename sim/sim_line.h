#pragma once

#include "sim/request_framer.h"
#include "sim/served_wire.h"
#include "sim/sim_reader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

namespace cardrw::sim {

// How the simulated reader misbehaves on the line, for tests and demonstrations.
struct LineBehaviour {
    int delayMs = 0;       // pause before each reply
    int splitPauseMs = -1; // >= 0: send each reply in two halves with this pause between
    bool corruptCheck = false;
    bool silent = false;
    int paceBaud = 0; // > 0: bytes leave at this line speed and card operations take their time
};

// Serves the reader on one wire: frames the requests, answers them, reports changes.
class SimLine : public QObject {
    Q_OBJECT

public:
    SimLine(ServedWire& wire, SimReader& reader, LineBehaviour behaviour);

    // Called with each request before it is answered, so the field can change between requests.
    std::function<void(std::span<const uint8_t> frame)> BeforeAnswer;
    // Called after a request changed the card, before its reply leaves.
    std::function<void()> AfterChange;
    // Called once a request is answered (and any change saved): true when its reply is lost on the
    // line and never sent.
    std::function<bool(std::span<const uint8_t> frame)> LosesReply;

private:
    void TakeRequests(std::span<const uint8_t> bytes);
    // A new program on the wire: a request half received and replies still due are the last one's.
    void StartAfresh();
    void SendReply(std::vector<uint8_t> reply);
    void SendPaced(uint8_t command, size_t requestLength, std::vector<uint8_t> reply);
    void WriteDueBytes();
    void WriteAll(const std::vector<uint8_t>& bytes);

    ServedWire& wire_;
    SimReader& reader_;
    LineBehaviour behaviour_;
    RequestFramer framer_;
    QTimer staleTimer_;
    int taking_ = 0; // counts the programs that took the wire; a delayed reply goes to its own

    // Paced replies: each byte with the time (on `clock_`, in ns) by which it has fully left.
    QElapsedTimer clock_;
    int64_t frameStartNs_ = 0;
    std::deque<std::pair<int64_t, uint8_t>> paced_;
    QTimer paceTimer_;
};

} // namespace cardrw::sim
