#include "cli/output.h"

#include "card/value_block.h"
#include "cli/exit_status.h"
#include "cli/terminal.h"
#include "protocol/reply_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cardrw::cli {

namespace {
QString Hex(std::span<const uint8_t> bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toHex(' ')
            .toUpper());
}

// The sector's 48 bytes as the data box shows them, each byte not read as "--", never as 00.
QString SectorText(const std::vector<uint8_t>& read) {
    // The loop runs to 48 whatever was read, so the text keeps its width: 16 bytes read give 16
    // hex pairs, then 32 times "--".
    QString text;
    for (size_t i = 0; i < kSectorDataBytes; ++i)
        text += (i < read.size() ? Hex(std::span(&read[i], 1)) : QStringLiteral("--")) + ' ';
    return text;
}

// False when there is no data at all. Callers dereference the status after a true, so an outcome
// with partial data must carry one; ClassifyReply sets the status before the data.
bool PartlyRead(const ReplyOutcome& outcome) {
    return outcome.data && outcome.data->size() < kSectorDataBytes;
}

// A write that is not verified, or a swapped card, says so instead of the reader's success text.
bool ShowsResult(const ReplyOutcome& outcome) {
    return outcome.resultText && outcome.code != Outcome::NotVerified && outcome.code != Outcome::VerifyFailed &&
           outcome.code != Outcome::CardSwapped && outcome.code != Outcome::PortFailed;
}

// A write or key change the card in the field did not take. The reader's own text for its status
// may speak of a read (status 1), so the line says first what was refused.
QString Refusal(const ReplyOutcome& outcome) {
    if (!outcome.status || *outcome.status == kStatusOk || !outcome.uid)
        return {};
    const QString status = "0x" + QString::number(*outcome.status, 16).rightJustified(2, '0').toUpper();
    if (outcome.kind == pkWriteSector)
        return "write refused by the reader (status " + status + ")";
    if (outcome.kind == pkChangeKey)
        return "key change refused by the reader (status " + status + ")";
    return {};
}

// The reader's result text, after what was refused when the card refused it.
QString ResultLine(const ReplyOutcome& outcome) {
    const QString text = QString::fromStdU16String(*outcome.resultText);
    const QString refusal = Refusal(outcome);
    return refusal.isEmpty() ? text : refusal + ": " + text;
}

QString Problem(const ReplyOutcome& outcome) {
    const QString note = QString::fromStdU16String(outcome.note);
    switch (outcome.code) {
    case Outcome::BadCheck:
        return "the reply's check byte is wrong" + (note.isEmpty() ? QString() : "; " + note);
    case Outcome::BadReply:
        return "a reply the reader never sends for this request" + (note.isEmpty() ? QString() : "; " + note);
    case Outcome::NotVerified:
    case Outcome::PortFailed: // written, and the line went during the read-back
        return "written, not verified: " + note;
    case Outcome::VerifyFailed:
        return "written, but " + note;
    case Outcome::CardSwapped:
        return "card swapped: " + note;
    case Outcome::ReaderFailure:
        if (outcome.status && !StatusMessage(*outcome.status))
            return QStringLiteral("the reader reported status %1, which has no known meaning").arg(*outcome.status);
        return {};
    default:
        return {};
    }
}

struct ValueAt {
    size_t block; // 0-2 within the sector
    card::ValueBlock value;
};

// The value blocks among the blocks read.
std::vector<ValueAt> ValueBlocks(const std::vector<uint8_t>& read) {
    std::vector<ValueAt> found;
    // Takes whole blocks only: 32 bytes read give blocks 0 and 1 to decode, and no bytes give
    // none.
    for (size_t b = 0; (b + 1) * kBlockBytes <= read.size(); ++b)
        if (const auto value = card::DecodeValueBlock(std::span<const uint8_t, 16>(read.data() + b * kBlockBytes, 16)))
            found.push_back({b, *value});
    return found;
}

// The card as every JSON object names it: its UID, and the decimal number the window shows.
void AddCard(QJsonObject& object, const Uid& u) {
    object["card"] = Hex(u).remove(' ');
    const std::u16string text = CardNumberText(u[0], u[1], u[2], u[3]);
    object["card_decimal"] = QString::fromStdU16String(text.substr(text.size() - 10));
}

QJsonObject JsonFor(const ReplyOutcome& outcome) {
    QJsonObject object;
    object["exit"] = StatusOf(outcome.code);
    if (outcome.status)
        object["status"] = *outcome.status;
    if (ShowsResult(outcome))
        object["result"] = QString::fromStdU16String(*outcome.resultText);
    if (const QString refusal = Refusal(outcome); !refusal.isEmpty())
        object["error"] = refusal;
    if (outcome.uid)
        AddCard(object, *outcome.uid);
    if (outcome.data) {
        object["data"] = SectorText(*outcome.data).trimmed();
        QJsonArray blocks; // a block not read is null
        for (size_t b = 0; b < kSectorDataBytes / kBlockBytes; ++b)
            blocks.append(b * kBlockBytes < outcome.data->size()
                              ? QJsonValue(Hex(std::span(outcome.data->data() + b * kBlockBytes, kBlockBytes)))
                              : QJsonValue());
        object["blocks"] = blocks;
        if (const auto values = ValueBlocks(*outcome.data); !values.empty()) {
            QJsonArray marked;
            for (const ValueAt& v : values)
                marked.append(QJsonObject{{"block", static_cast<int>(v.block)},
                                          {"value", static_cast<qint64>(v.value.value)},
                                          {"address", v.value.address}});
            object["value_blocks"] = marked;
        }
        if (PartlyRead(outcome))
            object["status_text"] = QString::fromStdU16String(StatusMessage(*outcome.status).value_or(u""));
    }
    if (outcome.verified)
        object["verified"] = *outcome.verified;
    if (const QString problem = Problem(outcome); !problem.isEmpty())
        object["error"] = problem;
    return object;
}
} // namespace

void PrintLine(FILE* stream, const QString& text) {
    WriteText(stream, text.toUtf8() + '\n');
    std::fflush(stream);
}

void PrintJson(const QJsonObject& object) {
    PrintLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QJsonArray JsonNumbers(const std::vector<size_t>& numbers) {
    QJsonArray array;
    for (const size_t n : numbers)
        array.append(static_cast<int>(n));
    return array;
}

void Output::Reply(const ReplyOutcome& outcome) const {
    if (json) {
        PrintJson(JsonFor(outcome));
        return;
    }
    if (const QString problem = Problem(outcome); !problem.isEmpty())
        PrintLine(stderr, "cardrw-cli: " + problem);
    if (PartlyRead(outcome))
        PrintLine(stdout, QString::fromStdU16String(StatusMessage(*outcome.status).value_or(u"")));
    if (ShowsResult(outcome))
        PrintLine(stdout, ResultLine(outcome));
    if (outcome.data) {
        PrintLine(stdout, SectorText(*outcome.data));
        for (const ValueAt& v : ValueBlocks(*outcome.data))
            PrintLine(stdout, QString("block %1: value block, value %2, address %3")
                                  .arg(v.block)
                                  .arg(v.value.value)
                                  .arg(v.value.address));
    }
}

void Output::Error(const Failure& failure, int status) const {
    if (json) {
        PrintJson({{"exit", status}, {"error", failure.message}});
    } else {
        PrintLine(stderr, "cardrw-cli: " + failure.message);
    }
}

void Output::Error(const Failure& failure) const {
    Error(failure, StatusOf(failure.code));
}

void Output::CardError(const Uid& card, const Failure& failure) const {
    if (json) {
        QJsonObject object{{"exit", StatusOf(failure.code)}, {"error", failure.message}};
        AddCard(object, card);
        PrintJson(object);
    } else {
        PrintLine(stderr, "cardrw-cli: card " + Hex(card).remove(' ') + ": " + failure.message);
    }
}

} // namespace cardrw::cli
