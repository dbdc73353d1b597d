#pragma once

#include "sim/request_framer.h"
#include "sim/sim_reader.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <string>

namespace cardrw::sim {

// How the simulated reader misbehaves on the line, for tests and demonstrations.
struct LineBehaviour {
    int delayMs = 0;       // pause before each reply
    int splitPauseMs = -1; // >= 0: send each reply in two halves with this pause between
    bool corruptCheck = false;
    bool silent = false;
};

// Serves the reader on one descriptor: frames the requests, answers them, saves the card.
class SimLine : public QObject {
    Q_OBJECT

public:
    SimLine(int fd, SimReader& reader, VirtualCard& card, LineBehaviour behaviour, std::string dumpPath);

    // Called before each request is answered, so the field can change between requests.
    std::function<void()> BeforeAnswer;

private:
    void ReadRequests();
    void SendReply(std::vector<uint8_t> reply);
    void WriteAll(const std::vector<uint8_t>& bytes);

    int fd_;
    SimReader& reader_;
    VirtualCard& card_;
    LineBehaviour behaviour_;
    std::string dumpPath_;
    RequestFramer framer_;
    QSocketNotifier notifier_;
    QTimer staleTimer_;
};

} // namespace cardrw::sim
