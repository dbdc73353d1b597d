#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace cardrw::sim {

// Standard input as --control reads it: lines of commands separated by ';'. Each command is handed
// on as it comes; the commands of one line are handed on together, so no request is answered
// between them. The end of the input ends the commands, not the simulator.
//
// A thread of its own reads the input (Windows has no notifier for a console or a pipe), and
// hands each line to the event loop, where the commands run.
class ControlInput {
public:
    explicit ControlInput(std::function<void(const std::string&)> command);
    ~ControlInput();
    ControlInput(const ControlInput&) = delete;
    ControlInput& operator=(const ControlInput&) = delete;

    struct Relay; // shared with the reading thread, which may outlive this

private:
    void RunLine(const std::string& line);

    std::function<void(const std::string&)> command_;
    QObject receiver_; // lives on the event loop's thread: the lines arrive there
    std::shared_ptr<Relay> relay_;
};

} // namespace cardrw::sim
