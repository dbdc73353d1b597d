/*
 * Opens a pseudo-terminal pair and sets it up so that bytes cross it unchanged. The constructor
 * either leaves both descriptors open or closes what it opened and throws, and Hangup is the one
 * place that ends a finished pair.
 */
#include "sim/pseudo_terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace cardrw::sim {

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CLOCAL ignores modem control lines, which a pseudo-terminal lacks; CREAD keeps the receiver
    // on.
    tio.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        close(master_);
        throw std::system_error(err, std::generic_category(), "unlockpt");
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        const int err = errno;
        close(master_);
        throw std::system_error(err, std::generic_category(), "ptsname");
    }
    slavePath_ = name;
    // Raw before anyone writes: a cooked slave would echo our replies back to us.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_)) {
        const int err = errno;
        // A throwing constructor runs no destructor, so both descriptors are closed here.
        Hangup();
        throw std::system_error(err, std::generic_category(), "open slave");
    }
    // With O_NONBLOCK an empty or full line gives EAGAIN instead of stalling the caller.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    Hangup();
}

void PseudoTerminal::Hangup() {
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    // Resetting to -1 lets the destructor follow an explicit Hangup without closing twice.
    slave_ = master_ = -1;
}

} // namespace cardrw::sim
