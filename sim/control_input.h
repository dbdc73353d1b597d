#pragma once

#include <QSocketNotifier>

#include <functional>
#include <string>

namespace cardrw::sim {

// Standard input as --control reads it: lines of commands separated by ';'. Each command is handed
// on as it comes; the commands of one line are handed on together, so no request is answered
// between them. The end of the input ends the commands, not the simulator.
class ControlInput {
public:
    explicit ControlInput(std::function<void(const std::string&)> command);

private:
    void ReadAvailable();
    void RunLine(const std::string& line);

    std::function<void(const std::string&)> command_;
    QSocketNotifier notifier_;
    std::string input_; // what came after the last full line
};

} // namespace cardrw::sim
