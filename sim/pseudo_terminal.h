#pragma once

#include <string>

namespace cardrw::sim {

// A pseudo-terminal pair in raw mode. The master side is ours; the slave's path is what a
// program opens as its serial port. We keep a slave descriptor open as well, so the master never
// sees a hang-up while the program closes and reopens the port.
class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::system_error
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Closes the master (and our slave descriptor): to the program the device has gone away.
    void Hangup();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Puts a terminal descriptor in raw mode: no echo, no line editing, no translation.
bool MakeRaw(int fd);

} // namespace cardrw::sim
