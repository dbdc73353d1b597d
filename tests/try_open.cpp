// Another program using the port. `try_open PATH` exits 0 when it could open the device, 1 if
// not, 3 if not for lack of permission, 4 if not because another program holds it; `try_open --hold PATH` opens it,
// prints "held" and keeps it until its input closes.
#include "link/comm.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool hold = argc == 3 && std::strcmp(argv[1], "--hold") == 0;
    if (argc != 2 && !hold)
        return 2;
    cardrw::TComm comm;
    comm.CommName = QString::fromLocal8Bit(argv[argc - 1]);
    try {
        comm.Open();
    } catch (const cardrw::ECommsError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return error.PermissionDenied() ? 3 : error.InUse() ? 4 : 1;
    }
    if (hold) {
        std::printf("held\n");
        std::fflush(stdout);
        char c;
        while (read(STDIN_FILENO, &c, 1) > 0) {
        }
    }
    comm.Close();
    return 0;
}
