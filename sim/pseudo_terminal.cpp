#include "sim/pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace cardrw::sim {

namespace {
// The folders Qt SerialPort may keep a port's lock file in; which one it takes depends on what the
// program may write, so a lock in any of them counts.
constexpr const char* kLockFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                        "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// Qt SerialPort's lock of /dev/pts/3 is LCK..pts_3: the path without /dev/, its slashes made underscores.
std::string LockFileName(std::string_view devicePath) {
    if (devicePath.starts_with("/dev/"))
        devicePath.remove_prefix(5);
    std::string name = "LCK..";
    for (char c : devicePath)
        name += c == '/' ? '_' : c;
    return name;
}

// The lock file begins with its owner's process id. One that cannot be read yet is being written.
bool HeldByALiveProcess(const std::string& lockPath) {
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    char text[32] = {};
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    char* end = nullptr;
    const long pid = length > 0 ? std::strtol(text, &end, 10) : 0;
    if (pid <= 0 || *end != '\n')
        return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool LockedByALiveProcess(const std::string& devicePath) {
    const std::string name = LockFileName(devicePath);
    std::vector<std::string> folders(std::begin(kLockFolders), std::end(kLockFolders));
    if (const char* temp = std::getenv("TMPDIR"); temp != nullptr && *temp != '\0')
        folders.emplace_back(temp);
    for (const std::string& folder : folders) {
        if (HeldByALiveProcess(folder + '/' + name))
            return true;
    }
    return false;
}

int OpenMaster(std::string& slavePath) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        const int err = errno;
        close(master);
        throw std::system_error(err, std::generic_category(), "unlockpt");
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        const int err = errno;
        close(master);
        throw std::system_error(err, std::generic_category(), "ptsname");
    }
    slavePath = name;
    return master;
}

// Closes the descriptors it holds when it goes, also when the constructor throws.
struct HeldMasters {
    std::vector<int> fds;
    ~HeldMasters() {
        for (int fd : fds)
            close(fd);
    }
};
} // namespace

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
    // Qt SerialPort closes a port's descriptor before it removes the port's lock file. When that descriptor
    // was a pty's last, the kernel hands the number out again at once, and until the old lock goes, Qt
    // refuses the new pty as one another program holds. So a pty a live process still has locked is kept
    // open, for the next one to get another number, and closed once we have a free one. Locks on so many in
    // a row are no such passing ones: the last is then handed out as it is.
    constexpr size_t kMaxRefused = 16;
    HeldMasters refused;
    master_ = OpenMaster(slavePath_);
    while (refused.fds.size() < kMaxRefused && LockedByALiveProcess(slavePath_)) {
        refused.fds.push_back(master_);
        master_ = OpenMaster(slavePath_);
    }
    // Raw before anyone writes: a cooked slave would echo our replies back to us.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_)) {
        const int err = errno;
        Hangup();
        throw std::system_error(err, std::generic_category(), "open slave");
    }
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
