#include "cli/commands.h"

#include "protocol/reply_decoder.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace cardrw::cli {

namespace {
QJsonObject JsonFor(const ReplyOutcome& outcome, const ReaderSession& session) {
    QJsonObject object;
    object["exit"] = outcome.exit;
    if (outcome.status)
        object["status"] = *outcome.status;
    if (session.ResultText())
        object["result"] = *session.ResultText();
    if (outcome.uid) {
        const auto& u = *outcome.uid;
        object["card"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(u.data()), 4).toHex().toUpper());
        const std::u16string text = CardNumberText(u[0], u[1], u[2], u[3]);
        object["card_decimal"] = QString::fromStdU16String(text.substr(text.size() - 10));
    }
    if (outcome.data)
        object["data"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(outcome.data->data()),
                                                        static_cast<qsizetype>(outcome.data->size()))
                                                 .toHex(' ')
                                                 .toUpper());
    return object;
}

} // namespace

void Output::Reply(const ReplyOutcome& outcome, const ReaderSession& session) const {
    if (json) {
        PrintLine(stdout, QString::fromUtf8(QJsonDocument(JsonFor(outcome, session)).toJson(QJsonDocument::Compact)));
        return;
    }
    if (outcome.exit == kExitBadCheck)
        PrintLine(stderr, "cardrw-cli: the reply's check byte is wrong");
    if (session.ResultText())
        PrintLine(stdout, *session.ResultText());
    if (session.DataText())
        PrintLine(stdout, *session.DataText());
}
void Output::Error(const Failure& failure) const {
    if (json) {
        QJsonObject object{{"exit", failure.code}, {"error", failure.message}};
        PrintLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else {
        PrintLine(stderr, "cardrw-cli: " + failure.message);
    }
}

} // namespace cardrw::cli
