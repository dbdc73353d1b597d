#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cardrw {

class TComm;

// A port the probe tries: the name it is listed under and the device path that opens it.
struct PortCandidate {
    QString name;
    QString path;
};

// Windows: COM1 to COM20. Elsewhere: the serial ports the system reports, in natural order of
// their names, then the extra device paths in the order given.
QList<PortCandidate> ProbeCandidates(const QStringList& extraPaths);
QList<PortCandidate> ProbeCandidates(const QStringList& systemNames, const QStringList& extraPaths);

// Windows: COM1 to COM20; elsewhere the serial ports the system reports, in natural order. Safe to
// call from another thread: asking the system takes tens of milliseconds.
QStringList SystemPortNames();

// Names ordered as a person reads them: ttyS2 before ttyS10, ttyS* before ttyUSB*.
QStringList SortedNaturally(QStringList names);

// The device path for a name in the port box.
QString DevicePathFor(const QString& portName);

// Opens and closes each candidate with the settings `comm` holds; returns the names that opened.
QStringList ProbePorts(TComm& comm, const QList<PortCandidate>& candidates);

} // namespace cardrw
