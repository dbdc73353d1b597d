#include "reader/pcsc_reader_line.h"

#include "card/translated.h"
#include "reader/failure.h"
#include "reader/pcsc_line.h"
#include "reader/system_pcsc_port.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace cardrw {

namespace {
// The port is made before the line over it and goes after it.
struct HeldPcscPort {
    std::unique_ptr<PcscPort> port;
};

class HoldingPcscLine : private HeldPcscPort, public PcscLine {
public:
    HoldingPcscLine(std::unique_ptr<PcscPort> port, const ReaderProfile& profile,
                    std::function<void(const QString&)> logLine, std::function<bool()> cancelled)
        : HeldPcscPort{std::move(port)},
          PcscLine(*HeldPcscPort::port, profile, std::move(logLine), std::move(cancelled)) {}
};

Failure NotListed(const std::string& readerName, const std::vector<std::string>& listed) {
    const QString name = QString::fromStdString(readerName);
    if (listed.empty())
        return {Outcome::PortFailed,
                card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "PC/SC lists no reader named '%1': it lists none "
                                                                 "(none is plugged in, or the PC/SC service is not "
                                                                 "running)"),
                                     name)};
    QStringList names;
    for (const std::string& other : listed)
        names << QStringLiteral("'%1'").arg(QString::fromStdString(other));
    return {Outcome::PortFailed,
            card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "PC/SC lists no reader named '%1'; it lists %2"), name,
                                 names.join(QStringLiteral(", ")))};
}
} // namespace

std::optional<std::string> PcscReaderOfPort(std::string_view port) {
    if (!port.starts_with(kPcscPortPrefix))
        return std::nullopt;
    return std::string(port.substr(std::string_view(kPcscPortPrefix).size()));
}

std::string PcscPortOf(std::string_view readerName) {
    return kPcscPortPrefix + std::string(readerName);
}

const ReaderProfile* ChosenProfile(std::string_view readerName, std::string_view id) {
    return id.empty() ? &ProfileForReader(readerName) : ProfileNamed(id);
}

std::string ProfileIds() {
    std::string ids;
    for (const ReaderProfile& profile : ReaderProfiles())
        ids += (ids.empty() ? "" : ", ") + profile.id;
    return ids;
}

std::unique_ptr<Line> OpenPcscReaderLine(const std::string& readerName, const ReaderProfile& profile,
                                         std::function<void(const QString&)> logLine, std::function<bool()> cancelled) {
    if (readerName.empty())
        throw Failure{Outcome::BadArgument,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "pcsc: names no reader; give pcsc:NAME"))};
    if (std::any_of(readerName.begin(), readerName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        throw Failure{Outcome::BadArgument,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a PC/SC reader's name holds no control "
                                                                       "character (a line break, a tab)"))};
    const std::vector<std::string> listed = ListedPcscReaders();
    if (std::find(listed.begin(), listed.end(), readerName) == listed.end())
        throw NotListed(readerName, listed);
    return std::make_unique<HoldingPcscLine>(OpenPcscPort(readerName), profile, std::move(logLine),
                                             std::move(cancelled));
}

} // namespace cardrw
