#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/text.h"
#include "reader/pcsc_reader_line.h"
#include "reader/serial_line.h"
#include "reader/system_pcsc_port.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cardrw::cli {

namespace {
struct ListedReader {
    QString kind; // "serial" or "pcsc"
    QString port; // what --port takes
    const ReaderProfile* profile = nullptr;
};

std::vector<ListedReader> ListedReaders() {
    std::vector<ListedReader> readers;
    for (const QString& name : ListedSerialPorts()) {
#ifdef Q_OS_WIN
        readers.push_back({"serial", name}); // COM3 as --port takes it, not its device path
#else
        readers.push_back({"serial", SerialDeviceFor(name)});
#endif
    }
    for (const std::string& name : ListedPcscReaders())
        readers.push_back({"pcsc", Text(PcscPortOf(name)), &ProfileForReader(name)});
    return readers;
}

QJsonObject ReaderJson(const ListedReader& reader) {
    QJsonObject object{{"kind", reader.kind}, {"port", reader.port}};
    if (reader.profile)
        object.insert("profile", QJsonObject{{"id", Text(reader.profile->id)}, {"title", Text(reader.profile->title)}});
    return object;
}

QString ListedReaderText(const ListedReader& reader) {
    QString line = reader.kind + '\t' + reader.port;
    if (reader.profile)
        line += "\tprofile " + Text(reader.profile->id) + " (" + Text(reader.profile->title) + ")";
    return line;
}

std::string ProfilesFooter() {
    std::string text = "Lists what --port takes, one reader a line: its kind (serial or pcsc), its port, and for a "
                       "PC/SC reader the profile its name selects (--profile gives another). The profiles:";
    for (const ReaderProfile& profile : ReaderProfiles())
        text +=
            "\n  " + profile.id + std::string(profile.id.size() < 10 ? 10 - profile.id.size() : 1, ' ') + profile.title;
    return text + "\nNo reader needed; exit 0 also when none is found.";
}
} // namespace

CommandRun DeclareReaders(CLI::App& command) {
    command.footer(ProfilesFooter());
    return [](CommandContext& context) {
        const std::vector<ListedReader> readers = ListedReaders();
        // No PC/SC reader listed may be a service that does not answer: say so, the list stands.
        if (const auto unanswered = PcscServiceUnanswered())
            PrintLine(stderr, "cardrw-cli: PC/SC does not answer, so no PC/SC reader is listed: " + Text(*unanswered));
        if (context.global.json) {
            QJsonArray rows;
            for (const ListedReader& reader : readers)
                rows.append(ReaderJson(reader));
            PrintJson(QJsonObject{{"exit", kExitOk}, {"readers", rows}});
        } else if (readers.empty()) {
            PrintLine(stdout, "no readers found");
        } else {
            for (const ListedReader& reader : readers)
                PrintLine(stdout, ListedReaderText(reader));
        }
        return kExitOk;
    };
}

} // namespace cardrw::cli
