/*
 * Turns access conditions and access bytes into sentences for the operator. The rights come from
 * the protocol functions, a local table adds the value operations, and Who names the keys that
 * hold a right. The texts for a single condition are the building blocks: the summary of whole
 * access bytes decodes them and joins such texts line by line, and the combo box choices put the
 * condition's bits in front. Whether access bytes are refused is decided by card::TrailerRefusal;
 * here the reason is only worded.
 */
#include "station/editors/access_words.h"

#include "card/trailer_check.h"
#include "protocol/access_bits.h"

#include <QByteArray>
#include <QCoreApplication>

namespace cardrw::station {

namespace {
QString Who(KeyRight right) {
    // Both keys are tested first, or a right open to either would be reported as key A alone.
    if (right.keyA && right.keyB)
        return QCoreApplication::translate("AccessWords", "key A or B");
    if (right.keyA)
        return QCoreApplication::translate("AccessWords", "key A");
    if (right.keyB)
        return QCoreApplication::translate("AccessWords", "key B");
    return QCoreApplication::translate("AccessWords", "never");
}

// Value operations are not in access_bits: only conditions 000, 001 and 110 allow them.
struct ValueRights {
    KeyRight increment;
    KeyRight decrement; // decrement, transfer and restore
};
constexpr KeyRight kNone{false, false};
constexpr KeyRight kB{false, true};
constexpr KeyRight kAB{true, true};
// Indexed by condition value, so the order must stay: entry 6 (110) lets key B increment and
// either key decrement, entry 1 (001) allows decrementing only.
constexpr ValueRights kValueRights[8] = {
    {kAB, kAB}, {kNone, kAB}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kB, kAB}, {kNone, kNone},
};

// "001: read ...", the transport choice marked as such.
QString Choice(uint8_t condition, bool transport, const QString& words) {
    // Three binary digits with leading zeros: condition 1 gives 001, condition 6 gives 110.
    const QString bits = QStringLiteral("%1").arg(condition & 7, 3, 2, QLatin1Char('0'));
    if (transport)
        return QCoreApplication::translate("AccessWords", "%1 (transport): %2").arg(bits, words);
    return QCoreApplication::translate("AccessWords", "%1: %2").arg(bits, words);
}

QString Hex(std::span<const uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}
} // namespace

QString DataConditionWords(uint8_t condition) {
    const DataBlockRights rights = DataBlockRightsFor(condition);
    // The mask keeps the index within the eight entries.
    const ValueRights value = kValueRights[condition & 7];
    QString words =
        QCoreApplication::translate("AccessWords", "read: %1; write: %2").arg(Who(rights.read), Who(rights.write));
    // A value operation that no key may do is left out, not listed as "never": condition 6 adds
    // both parts, condition 1 only the decrement, condition 2 neither.
    if (value.increment.keyA || value.increment.keyB)
        words += QCoreApplication::translate("AccessWords", "; value: increment by %1").arg(Who(value.increment));
    if (value.decrement.keyA || value.decrement.keyB)
        words += QCoreApplication::translate("AccessWords", "; value: decrement by %1").arg(Who(value.decrement));
    return words;
}

QString TrailerConditionWords(uint8_t condition) {
    const TrailerRights rights = TrailerRightsFor(condition);
    QString words = QCoreApplication::translate(
                        "AccessWords",
                        "write key A: %1; read access bits: %2; write access bits: %3; read key B: %4; write key B: %5")
                        .arg(Who(rights.writeKeyA), Who(rights.readAccess), Who(rights.writeAccess),
                             Who(rights.readKeyB), Who(rights.writeKeyB));
    if (KeyBIsReadable(condition))
        words +=
            QCoreApplication::translate("AccessWords", " (key B is readable, so it is plain data and opens nothing)");
    return words;
}

QString AccessBytesWords(std::span<const uint8_t> access) {
    // Only the first three bytes carry conditions. The minimum is needed because first() must not
    // be asked for more bytes than the span holds.
    const auto conditions = DecodeAccessBits(access.first(std::min<size_t>(access.size(), 3)));
    if (!conditions)
        return QCoreApplication::translate("AccessWords",
                                           "malformed: the copies disagree; the sector would be blocked for good");
    QStringList lines;
    const auto& c = *conditions;
    // Equal data blocks share one line: FF 07 80 gives condition 0 three times, so they read as
    // "blocks 0-2".
    if (c[0] == c[1] && c[1] == c[2]) {
        lines << QCoreApplication::translate("AccessWords", "blocks 0-2: %1").arg(DataConditionWords(c[0]));
    } else {
        for (int block = 0; block < 3; ++block)
            lines << QCoreApplication::translate("AccessWords", "block %1: %2")
                         .arg(block)
                         .arg(DataConditionWords(c[block]));
    }
    lines << QCoreApplication::translate("AccessWords", "trailer: %1").arg(TrailerConditionWords(c[3]));
    const card::AccessAssessment assessment = card::AssessAccessBytes(access);
    // A trailer that no key can write also has fixed conditions, so only the stronger warning is
    // given.
    if (assessment.trailerLocked)
        lines << QCoreApplication::translate("AccessWords", "no key could ever write this trailer again");
    else if (assessment.conditionsFrozen)
        lines << QCoreApplication::translate("AccessWords", "the access conditions could never be changed again");
    return lines.join(u'\n');
}

std::optional<QString> TrailerRefusalWords(std::span<const uint8_t> access) {
    if (!card::TrailerRefusal(access))
        return std::nullopt;
    const QString named = Hex(access.first(std::min<size_t>(access.size(), 3)));
    // Any refusal with matching copies gets the text about the locked trailer below, so a further
    // reason in card::TrailerRefusal would need its own branch here.
    if (!card::AssessAccessBytes(access).copiesMatch)
        return QCoreApplication::translate(
                   "AccessWords", "Access bytes %1: their copies disagree, which would block the sector for good.")
            .arg(named);
    return QCoreApplication::translate(
               "AccessWords",
               "Access bytes %1: no key could ever write this sector's trailer again, so its keys and conditions "
               "would be fixed for good.")
        .arg(named);
}

// The position in the list is the condition value: TrailerDialog reads the combo box index
// straight back as the condition, so entries must not be sorted or left out.
QStringList DataConditionChoices() {
    QStringList choices;
    for (uint8_t condition = 0; condition < 8; ++condition) {
        choices << Choice(condition, condition == kTransportDataCondition, DataConditionWords(condition));
    }
    return choices;
}

// The same order rule holds here; the transport mark falls on 001 instead of 000.
QStringList TrailerConditionChoices() {
    QStringList choices;
    for (uint8_t condition = 0; condition < 8; ++condition) {
        choices << Choice(condition, condition == kTransportTrailerCondition, TrailerConditionWords(condition));
    }
    return choices;
}

} // namespace cardrw::station
