// Another program trying the port: exits 0 when it could open the device named by argv[1], 1 if not.
#include "link/comm.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    cardrw::TComm comm;
    comm.CommName = QString::fromLocal8Bit(argv[1]);
    try {
        comm.Open();
    } catch (const cardrw::ECommsError&) {
        return 1;
    }
    comm.Close();
    return 0;
}
