#include "link/port_probe.h"

#include "link/comm.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace cardrw {

QString DevicePathFor(const QString& portName) {
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\") + portName;
#else
    // A name given as a path is used as it is; a system name lives under /dev.
    return portName.contains(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
#endif
}

namespace {
// Runs of digits compare by value, everything else character by character. QCollator's numeric
// mode would do this, but Debian's Qt collates without ICU and ignores that mode.
QStringView DigitRun(const QString& s, qsizetype& pos) {
    const qsizetype begin = pos;
    while (pos < s.size() && s[pos].isDigit())
        ++pos;
    QStringView run = QStringView(s).mid(begin, pos - begin);
    while (run.size() > 1 && run.front() == u'0')
        run = run.mid(1);
    return run;
}

bool NaturallyBefore(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView na = DigitRun(a, i), nb = DigitRun(b, j);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}
} // namespace

QStringList SortedNaturally(QStringList names) {
    std::stable_sort(names.begin(), names.end(), NaturallyBefore);
    return names;
}

QStringList SystemPortNames() {
    QStringList names;
#ifdef Q_OS_WIN
    for (int n = 1; n <= 20; ++n)
        names.append(QStringLiteral("COM%1").arg(n));
#else
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    names.removeDuplicates();
    names = SortedNaturally(names);
#endif
    return names;
}

QList<PortCandidate> ProbeCandidates(const QStringList& systemNames, const QStringList& extraPaths) {
    QList<PortCandidate> candidates;
    for (const QString& name : systemNames)
        candidates.append({name, DevicePathFor(name)});
    for (const QString& path : extraPaths)
        candidates.append({path, path});
    return candidates;
}

QList<PortCandidate> ProbeCandidates(const QStringList& extraPaths) {
    return ProbeCandidates(SystemPortNames(), extraPaths);
}

QStringList ProbePorts(TComm& comm, const QList<PortCandidate>& candidates) {
    QStringList found;
    for (const PortCandidate& candidate : candidates) {
        comm.CommName = candidate.path;
        try {
            comm.Open();
            comm.Close();
            found.append(candidate.name);
        } catch (const ECommsError&) {
            // a port that does not open is simply not listed
        }
    }
    return found;
}

} // namespace cardrw
