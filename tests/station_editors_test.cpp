// The station's block editors, driven offscreen: what the trailer dialog refuses and why, every access
// condition through its combo box to bytes and back, key fields that refuse what does not fit, unknown
// bytes shown as unknown, the value block's full range, and names for every control.
#include "card/trailer_check.h"
#include "protocol/access_bits.h"
#include "qt_test_main.h"
#include "station/editors/access_words.h"
#include "station/editors/hex_field.h"
#include "station/editors/trailer_dialog.h"
#include "station/editors/value_block_dialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

using namespace cardrw;
using namespace cardrw::station;

namespace {
// The first three bytes carry the access conditions and the fourth, 69, is carried along beside
// them. FF 07 80 decodes to conditions {0, 0, 0, 1}: 000 for the three data blocks and 001 for the
// trailer, which is the starting point conditionRoundTrip expects.
const QByteArray kTransportAccess = QByteArray::fromHex("FF078069");
const QByteArray kKeyA = QByteArray::fromHex("A0A1A2A3A4A5");
const QByteArray kKeyB = QByteArray::fromHex("B0B1B2B3B4B5");

// An empty array writes nothing, so its part of the trailer stays unknown. unknownBytes depends on
// this: passing QByteArray() for key A leaves six empty optionals, not six zeros.
card::BlockBytes TrailerOf(const QByteArray& keyA, const QByteArray& access, const QByteArray& keyB) {
    card::BlockBytes trailer{};
    const auto put = [&trailer](size_t offset, const QByteArray& bytes) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            trailer[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
    };
    put(card::kKeyAOffset, keyA);
    put(card::kAccessOffset, access);
    put(card::kKeyBOffset, keyB);
    return trailer;
}

// The bytes when all are known; a byte left unknown fails the comparison that uses it.
QByteArray KnownBytes(const card::BlockBytes& block, size_t offset, size_t count) {
    QByteArray bytes;
    for (size_t i = offset; i < offset + count; ++i) {
        // This asks whether the byte has a value, not whether it is zero, so a known 00 passes.
        // The word "unknown" is seven bytes long and so cannot equal a six-byte key or four access
        // bytes; one unknown byte is enough to give it.
        if (!block[i])
            return QByteArrayLiteral("unknown");
        bytes.append(static_cast<char>(*block[i]));
    }
    return bytes;
}

QByteArray Bytes(std::span<const uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
// The span borrows the array's memory and owns nothing. Calls such as
// Span(QByteArray::fromHex(...)) work because the temporary lives until the end of the whole
// expression; storing such a span in a variable would leave it dangling.
std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// Controls are found by the exact accessible name a screen reader would use, so rewording a name
// in a dialog breaks these lookups. The first match of the given widget type or a subclass wins,
// and no match gives a null pointer, which most callers here would dereference unless the test
// checks it first.
template <class Widget> Widget* Named(const QWidget& dialog, const QString& accessibleName) {
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->accessibleName() == accessibleName)
            return widget;
    }
    return nullptr;
}

QLineEdit* KeyField(const QWidget& dialog, const QString& key) {
    return Named<QLineEdit>(dialog, key + QStringLiteral(", 12 hexadecimal digits"));
}
// Blocks are numbered 0 to 3 as in AccessConditions, and 3 means the trailer, whose box is named
// differently from the data blocks'.
QComboBox* ConditionBox(const QWidget& dialog, int block) {
    return Named<QComboBox>(dialog, block == 3 ? QStringLiteral("Access condition of the trailer")
                                               : QStringLiteral("Access condition of data block %1").arg(block));
}
QLabel* TrailerStartNote(const QWidget& dialog) {
    return Named<QLabel>(dialog, QStringLiteral("What was unknown or malformed in the card's own trailer"));
}
QLabel* TrailerRefusalLabel(const QWidget& dialog) {
    return Named<QLabel>(dialog, QStringLiteral("Why the new trailer cannot be accepted"));
}
// Relies on the dialog having one standard button box. Without it the result is null, as it is
// when the box has no OK button.
QPushButton* OkButton(const QWidget& dialog) {
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}
QPushButton* TrailerOk(const QWidget& dialog) {
    return OkButton(dialog);
}
QLineEdit* ValueField(const QWidget& dialog) {
    return Named<QLineEdit>(dialog, QStringLiteral("Value, a whole number from -2147483648 to 2147483647"));
}
QSpinBox* AddressBox(const QWidget& dialog) {
    return Named<QSpinBox>(dialog, QStringLiteral("Address byte, 0 to 255"));
}
QPushButton* ValueOk(const QWidget& dialog) {
    return OkButton(dialog);
}

// The controls a person works with; a spin box's own line edit belongs to the spin box.
QList<QWidget*> InputWidgets(const QWidget& dialog) {
    QList<QWidget*> inputs;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // A spin box counts through its own class. Its inner line edit would also match QLineEdit,
        // so the parent test below keeps one control from being listed twice.
        const bool input = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                           qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractButton*>(widget);
        if (input && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
            inputs.append(widget);
    }
    return inputs;
}
} // namespace

// Each test with a matching _data function runs once per row of that table, with a new dialog per
// run. The dialogs are constructed, driven and read without being shown or executed, so a result
// comes from Refusal(), Trailer() or Block() and not from an accepted dialog.
class StationEditorsTest : public QObject {
    Q_OBJECT

private slots:
    // The words are computed while the table is built, which lets one short body check several
    // functions. A condition number is its three bits read as binary, first bit highest: 4 is 100,
    // 6 is 110, 3 is 011.
    void accessWords_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data 100") << DataConditionWords(4) << QStringLiteral("read: key A or B; write: key B");
        QTest::newRow("data 001, decrement only")
            << DataConditionWords(1)
            << QStringLiteral("read: key A or B; write: never; value: decrement by key A or B");
        QTest::newRow("data 110, a value block")
            << DataConditionWords(6)
            << QStringLiteral(
                   "read: key A or B; write: key B; value: increment by key B; value: decrement by key A or B");
        QTest::newRow("data 111") << DataConditionWords(7) << QStringLiteral("read: never; write: never");
        QTest::newRow("trailer 011, key B secret")
            << TrailerConditionWords(3)
            << QStringLiteral("write key A: key B; read access bits: key A or B; write access bits: key B; "
                              "read key B: never; write key B: key B");
        QTest::newRow("trailer 001, key B readable")
            << TrailerConditionWords(1)
            << QStringLiteral("write key A: key A; read access bits: key A; write access bits: key A; read key B: "
                              "key A; write key B: key A (key B is readable, so it is plain data and opens nothing)");
        // In the third byte, 81, the low half says the second condition bit of block 0 is set. The
        // inverted copy of that bit, in the high half of FF, says it is clear. The copies
        // disagree, so no conditions can be read from the bytes.
        QTest::newRow("malformed bytes") << AccessBytesWords(Span(QByteArray::fromHex("FF0781")))
                                         << QStringLiteral(
                                                "malformed: the copies disagree; the sector would be blocked for good");
        // The three data blocks share condition 000 here, so the expected text has one line for
        // blocks 0-2 rather than three lines.
        QTest::newRow("transport, a summary")
            << AccessBytesWords(Span(kTransportAccess))
            << QStringLiteral("blocks 0-2: %1\ntrailer: %2").arg(DataConditionWords(0), TrailerConditionWords(1));
        // The position in the choice list is the condition number itself, which is what lets
        // conditionRoundTrip pass a condition straight to setCurrentIndex. The transport mark sits
        // on 000 for data blocks and on 001 for trailers.
        QTest::newRow("data transport choice")
            << DataConditionChoices().at(0) << QStringLiteral("000 (transport): ") + DataConditionWords(0);
        QTest::newRow("trailer transport choice")
            << TrailerConditionChoices().at(1) << QStringLiteral("001 (transport): ") + TrailerConditionWords(1);
        QTest::newRow("last trailer choice")
            << TrailerConditionChoices().at(7) << QStringLiteral("111: ") + TrailerConditionWords(7);
    }
    void accessWords() {
        QFETCH(QString, words);
        QFETCH(QString, expected);
        QCOMPARE(words, expected);
    }

    // Two kinds of trouble are told apart. Readable conditions that would lock the trailer are
    // kept, refused, and disable OK. Malformed bytes are replaced at the start, so OK stays
    // enabled and a note says what was wrong.
    void accessBytesCases_data() {
        QTest::addColumn<QByteArray>("access");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("startNote");
        const QString locked = QStringLiteral("no key could ever write this sector's trailer again");
        QTest::newRow("transport") << QByteArray::fromHex("FF078069") << true << QString() << QString();
        // Every direct copy is F and every inverted copy 0, so the bytes are well formed and all
        // four blocks have condition 111. The refusal is about what the conditions mean, not how
        // they are coded.
        QTest::newRow("every block 111") << QByteArray::fromHex("00F0FF69") << false
                                         << QStringLiteral("Access bytes 00 F0 FF: ") + locked << QString();
        // Each half byte has one bit per block, with block 3 as the value 8. In 77 87 88 the
        // direct halves are 8 and the inverted ones 7, so the trailer alone has 111 and the data
        // blocks have 000.
        QTest::newRow("data 000, trailer 111") << QByteArray::fromHex("77878869") << false
                                               << QStringLiteral("Access bytes 77 87 88: ") + locked << QString();
        // Here the third bit is clear for the trailer: its inverted half is F and its direct half
        // 0. That leaves 110, which is refused just like 111.
        QTest::newRow("data 000, trailer 110") << QByteArray::fromHex("778F0869") << false
                                               << QStringLiteral("Access bytes 77 8F 08: ") + locked << QString();
        // Trailer condition 100 encodes to F7 8F 00. The access bits can no longer change, but key
        // B may still write the keys. That is accepted, because the refusal is for a trailer that
        // no key could write at all.
        const std::array<uint8_t, 3> frozen = EncodeAccessBits({0, 0, 0, 4});
        QTest::newRow("conditions frozen, keys still writable")
            << Bytes(frozen) + '\x69' << true << QString() << QString();
        QTest::newRow("copies disagree") << QByteArray::fromHex("FF078169") << true << QString()
                                         << QStringLiteral("access bytes FF 07 81 are malformed");
        // These zeros are known bytes, so they count as malformed and not as unknown: a direct
        // copy of 0 needs an inverted copy of F.
        QTest::newRow("all zeros") << QByteArray::fromHex("00000000") << true << QString()
                                   << QStringLiteral("access bytes 00 00 00 are malformed");
    }
    void accessBytesCases() {
        QFETCH(QByteArray, access);
        QFETCH(bool, okEnabled);
        QFETCH(QString, refusal);
        QFETCH(QString, startNote);
        TrailerDialog dialog(TrailerOf(kKeyA, access, kKeyB));
        QVERIFY(TrailerOk(dialog));
        QCOMPARE(TrailerOk(dialog)->isEnabled(), okEnabled);
        QLabel* refusalLabel = TrailerRefusalLabel(dialog);
        QVERIFY(refusalLabel);
        // isHidden() reports the label's own state. isVisible() would be false for every label
        // here, since the dialog itself is not shown.
        QCOMPARE(refusalLabel->isHidden(), refusal.isEmpty());
        // Every string contains the empty string, so for rows without a refusal this line proves
        // nothing; the hidden state checked above does that work. The same holds for the start
        // note further down.
        QVERIFY2(refusalLabel->text().contains(refusal), qPrintable(refusalLabel->text()));
        QCOMPARE(dialog.Refusal(), refusalLabel->text());
        QLabel* note = TrailerStartNote(dialog);
        QVERIFY(note);
        QCOMPARE(note->isHidden(), startNote.isEmpty());
        QVERIFY2(note->text().contains(startNote), qPrintable(note->text()));
        // Malformed bytes start from the transport configuration; readable ones are kept as they were.
        const QByteArray expected = startNote.isEmpty() ? access : kTransportAccess;
        // All four bytes are compared. The row of zeros shows why: its fourth byte was 00, and the
        // transport configuration replaces it with 69 along with the conditions.
        QCOMPARE(KnownBytes(dialog.Trailer(), card::kAccessOffset, card::kAccessBytes), expected);
        QCOMPARE(KnownBytes(dialog.Trailer(), card::kKeyAOffset, 6), kKeyA);
        QCOMPARE(KnownBytes(dialog.Trailer(), card::kKeyBOffset, 6), kKeyB);
    }

    // Four blocks times eight conditions make 32 rows. Names show the condition as three binary
    // digits, so block 2 with condition 6 is "block 2, 110".
    void conditionRoundTrip_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("condition");
        for (int block = 0; block < 4; ++block) {
            for (int condition = 0; condition < 8; ++condition) {
                const QByteArray name =
                    QStringLiteral("block %1, %2").arg(block).arg(condition, 3, 2, QLatin1Char('0')).toUtf8();
                QTest::newRow(name.constData()) << block << condition;
            }
        }
    }
    // One block is changed from the transport conditions and the other three must stay as they
    // were. Where the chosen condition is already the current one, as with block 0 and 000, the
    // combo box does not change and the bytes must still come out right.
    void conditionRoundTrip() {
        QFETCH(int, block);
        QFETCH(int, condition);
        AccessConditions expected{0, 0, 0, 1};
        expected[block] = static_cast<uint8_t>(condition);

        TrailerDialog dialog(TrailerOf(kKeyA, kTransportAccess, kKeyB));
        QVERIFY(ConditionBox(dialog, block));
        ConditionBox(dialog, block)->setCurrentIndex(condition);
        const card::BlockBytes trailer = dialog.Trailer();
        const QByteArray access = KnownBytes(trailer, card::kAccessOffset, card::kAccessBytes);
        // The size check comes first because KnownBytes answers with seven characters when a byte
        // is unknown; the lines below take the first three bytes and the byte at 3 on trust of it.
        QCOMPARE(access.size(), 4);
        // Comparing with an optional makes malformed bytes fail here too, since they decode to no
        // conditions.
        QCOMPARE(DecodeAccessBits(Span(access).first(3)), std::optional(expected));
        QCOMPARE(access.at(3), '\x69');
        QVERIFY(Named<QLabel>(dialog, QStringLiteral("The access bytes these choices make")));
        QCOMPARE(Named<QLabel>(dialog, QStringLiteral("The access bytes these choices make"))->text(),
                 SpacedHex(Span(access).first(3)));
        // The expected state comes from the same rule the card code uses, so this row set covers
        // locking choices as well. With block 3 at 110 the rule gives a refusal and OK must be
        // disabled.
        QCOMPARE(TrailerOk(dialog)->isEnabled(), !card::TrailerRefusal(Span(access)).has_value());

        // Trailer() returns the bytes even while OK is disabled, so refused choices go through the
        // second dialog too. Opening from those bytes must select the same four conditions and
        // yield the same trailer.
        TrailerDialog reopened(trailer);
        for (int each = 0; each < 4; ++each)
            QCOMPARE(ConditionBox(reopened, each)->currentIndex(), int{expected[each]});
        QCOMPARE(reopened.Trailer(), trailer);
    }

    // Typing and pasting differ. A typed character that does not fit is dropped and the rest kept,
    // while a pasted text that does not fit is refused whole and leaves the field empty.
    void keyFields_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("okEnabled");
        for (const QString& key : {QStringLiteral("Key A"), QStringLiteral("Key B")}) {
            const auto row = [&key](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(key + QStringLiteral(", ") + QLatin1String(name)));
            };
            row("12 digits") << key << QStringLiteral("0123456789ab") << false << QStringLiteral("0123456789ab")
                             << true;
            row("11 digits") << key << QStringLiteral("0123456789A") << false << QStringLiteral("0123456789A") << false;
            // G and Z are dropped as they are typed. Ten of the twelve characters remain, which is
            // too short for a key, so OK is disabled.
            row("non-hex typed") << key << QStringLiteral("01234G56789Z") << false << QStringLiteral("0123456789")
                                 << false;
            // The C finds the field full and is dropped, leaving a complete key of twelve digits,
            // so OK stays enabled.
            row("13th digit typed") << key << QStringLiteral("0123456789ABC") << false << QStringLiteral("0123456789AB")
                                    << true;
            row("13 digits pasted") << key << QStringLiteral("0123456789ABC") << true << QString() << false;
            row("non-hex pasted") << key << QStringLiteral("0123456789AX") << true << QString() << false;
        }
    }
    void keyFields() {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, kept);
        QFETCH(bool, okEnabled);
        TrailerDialog dialog(TrailerOf(kKeyA, kTransportAccess, kKeyB));
        QLineEdit* field = KeyField(dialog, key);
        QVERIFY(field);
        // The dialog opens with a known key in the field. Without clearing it, the twelve digits
        // already there would leave no room for the row's text.
        field->clear();
        // insert() hands the field the whole text in one piece, as a paste does; keyClicks sends
        // one character at a time, so each is judged alone.
        if (pasted)
            field->insert(typed);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
        QCOMPARE(TrailerOk(dialog)->isEnabled(), okEnabled);
        // The other key is still complete, so the refusal must begin with the name of the field
        // this row changed.
        if (!okEnabled)
            QVERIFY2(dialog.Refusal().startsWith(key), qPrintable(dialog.Refusal()));
        const size_t offset = key == QStringLiteral("Key A") ? card::kKeyAOffset : card::kKeyBOffset;
        // An incomplete key is not padded or cut to whole bytes that look valid: with eleven
        // digits typed, the key's place in the trailer must still hold an unknown byte.
        const QByteArray expected = okEnabled ? QByteArray::fromHex(kept.toLatin1()) : QByteArrayLiteral("unknown");
        QCOMPARE(KnownBytes(dialog.Trailer(), offset, 6), expected);
    }

    void unknownBytes_data() {
        QTest::addColumn<bool>("keyAKnown");
        QTest::addColumn<bool>("accessKnown");
        QTest::addColumn<bool>("keyBKnown");
        QTest::newRow("nothing known") << false << false << false;
        QTest::newRow("key A unknown, as read from a card") << false << true << true;
        QTest::newRow("access bytes unknown") << true << false << true;
        QTest::newRow("key B unknown") << true << true << false;
    }
    void unknownBytes() {
        QFETCH(bool, keyAKnown);
        QFETCH(bool, accessKnown);
        QFETCH(bool, keyBKnown);
        // Access bytes other than the transport ones, so that starting from them shows.
        const QByteArray access = Bytes(EncodeAccessBits({4, 0, 6, 3})) + '\x42';
        TrailerDialog dialog(TrailerOf(keyAKnown ? kKeyA : QByteArray(), accessKnown ? access : QByteArray(),
                                       keyBKnown ? kKeyB : QByteArray()));
        QCOMPARE(KeyField(dialog, QStringLiteral("Key A"))->text(), keyAKnown ? QStringLiteral("A0A1A2A3A4A5") : "");
        QCOMPARE(KeyField(dialog, QStringLiteral("Key B"))->text(), keyBKnown ? QStringLiteral("B0B1B2B3B4B5") : "");
        // Unknown access bytes do not hold OK back, because the dialog then starts from the
        // transport conditions. A missing key does, since nothing can stand in for it.
        QCOMPARE(TrailerOk(dialog)->isEnabled(), keyAKnown && keyBKnown);
        QCOMPARE(dialog.Refusal().contains(QStringLiteral("Key A is unknown")), !keyAKnown);
        QCOMPARE(dialog.Refusal().contains(QStringLiteral("Key B is unknown")), !keyBKnown);
        QCOMPARE(TrailerStartNote(dialog)->text().contains(QStringLiteral("access bytes were unknown")), !accessKnown);
        QCOMPARE(dialog.Conditions(), accessKnown ? (AccessConditions{4, 0, 6, 3}) : (AccessConditions{0, 0, 0, 1}));
        // A key never typed is never made up.
        QCOMPARE(KnownBytes(dialog.Trailer(), card::kKeyAOffset, 6) == kKeyA, keyAKnown);
        QCOMPARE(KnownBytes(dialog.Trailer(), card::kKeyBOffset, 6) == kKeyB, keyBKnown);

        // Key A is typed in lower case and key B in upper case; both must give the same bytes as
        // the constants.
        if (!keyAKnown)
            QTest::keyClicks(KeyField(dialog, QStringLiteral("Key A")), QStringLiteral("a0a1a2a3a4a5"));
        if (!keyBKnown)
            QTest::keyClicks(KeyField(dialog, QStringLiteral("Key B")), QStringLiteral("B0B1B2B3B4B5"));
        QVERIFY2(TrailerOk(dialog)->isEnabled(), qPrintable(dialog.Refusal()));
        // The whole trailer is compared, so the fourth access byte counts as well: 42 is kept when
        // the access bytes were known, and 69 comes with the transport ones when they were not.
        QCOMPARE(dialog.Trailer(), TrailerOf(kKeyA, accessKnown ? access : kTransportAccess, kKeyB));
    }

    // The rows take both ends of the 32-bit range and both signs, with addresses from 0 up to 255,
    // so a lost sign or a narrowed value shows.
    void valueRoundTrip_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("address");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("one") << 1 << 5;
        QTest::newRow("minus one") << -1 << 255;
        QTest::newRow("smallest") << std::numeric_limits<int32_t>::min() << 0x10;
        QTest::newRow("largest") << std::numeric_limits<int32_t>::max() << 0xFE;
    }
    // The same block is reached in two ways, opened from known bytes and typed into a dialog that
    // knew nothing. Both must give the 16 bytes that EncodeValueBlock makes.
    void valueRoundTrip() {
        QFETCH(int, value);
        QFETCH(int, address);
        const card::ValueBlock chosen{value, static_cast<uint8_t>(address)};
        const std::array<uint8_t, 16> bytes = card::EncodeValueBlock(chosen);

        card::BlockBytes known{};
        // Copying plain bytes into a block of optionals marks each of the 16 as known.
        std::copy(bytes.begin(), bytes.end(), known.begin());
        ValueBlockDialog opened(known);
        QCOMPARE(ValueField(opened)->text(), QString::number(value));
        QCOMPARE(AddressBox(opened)->value(), address);
        QCOMPARE(opened.Block(), bytes);
        QVERIFY(ValueOk(opened)->isEnabled());

        ValueBlockDialog typed(card::BlockBytes{});
        // A dialog opened on an unknown block starts from the default value, so the field is
        // emptied before typing.
        ValueField(typed)->clear();
        QTest::keyClicks(ValueField(typed), QString::number(value));
        AddressBox(typed)->setValue(address);
        QVERIFY2(ValueOk(typed)->isEnabled(), qPrintable(typed.Refusal()));
        QCOMPARE(typed.Block(), bytes);
        QCOMPARE(card::DecodeValueBlock(typed.Block()), std::optional(chosen));
        QCOMPARE(Named<QLabel>(typed, QStringLiteral("The 16 bytes the block will hold"))->text(), SpacedHex(bytes));
    }

    // The second column is a piece the refusal must contain. For a sign alone it is "The value - "
    // with its spaces, because a bare minus could match other text in the message.
    void valueRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("one above the largest") << QStringLiteral("2147483648") << QStringLiteral("2147483648");
        QTest::newRow("one below the smallest") << QStringLiteral("-2147483649") << QStringLiteral("-2147483649");
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999")
                                        << QStringLiteral("99999999999999999999");
        QTest::newRow("a sign alone") << QStringLiteral("-") << QStringLiteral("The value - ");
        QTest::newRow("empty") << QString() << QStringLiteral("(empty)");
    }
    void valueRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        card::BlockBytes known{};
        const std::array<uint8_t, 16> seven = card::EncodeValueBlock({7, 3});
        std::copy(seven.begin(), seven.end(), known.begin());
        ValueBlockDialog dialog(known);
        ValueField(dialog)->clear();
        QTest::keyClicks(ValueField(dialog), typed);
        // Unlike the key fields, this one keeps the text as typed, so the refusal can quote the
        // number that does not fit.
        QCOMPARE(ValueField(dialog)->text(), typed);
        QVERIFY(!ValueOk(dialog)->isEnabled());
        QVERIFY2(dialog.Refusal().contains(named), qPrintable(dialog.Refusal()));
        QVERIFY(!Named<QLabel>(dialog, QStringLiteral("Why the value cannot be accepted"))->isHidden());
        // On the way to 2147483648 the field passes through numbers that fit, such as 2, 21 and
        // 214748364. While the final text is refused, Block() must give neither these nor a
        // clipped number, but the value 7 at address 3 that the dialog opened with.
        QCOMPARE(card::DecodeValueBlock(dialog.Block()), std::optional(card::ValueBlock{7, 3}));
    }

    void valueStart_data() {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("note");
        QTest::newRow("unknown block") << false << QStringLiteral("The block's bytes were unknown");
        QTest::newRow("not a value block") << true << QStringLiteral("does not hold a value block");
    }
    void valueStart() {
        QFETCH(bool, known);
        QFETCH(QString, note);
        card::BlockBytes block{};
        // Sixteen known zeros are not a value block: the format also stores the value inverted,
        // and the inverse of 0 is not 0.
        if (known)
            block.fill(uint8_t{0});
        ValueBlockDialog dialog(block);
        QLabel* start = Named<QLabel>(dialog, QStringLiteral("What the block held before"));
        QVERIFY(start);
        QVERIFY(!start->isHidden());
        QVERIFY2(start->text().contains(note), qPrintable(start->text()));
        // Both rows start from the same default value block. The note above is what tells the user
        // that it did not come from the card.
        QCOMPARE(card::DecodeValueBlock(dialog.Block()), std::optional(card::ValueBlock{}));
    }

    void everyControlNamed() {
        TrailerDialog trailer(card::BlockBytes{});
        ValueBlockDialog value(card::BlockBytes{});
        // The casts give both dialogs one common type, which the braced list needs to be deduced.
        for (const QDialog* dialog : {static_cast<QDialog*>(&trailer), static_cast<QDialog*>(&value)}) {
            const QList<QWidget*> inputs = InputWidgets(*dialog);
            // Guards the loop below: if the search for controls found nothing, every check in it
            // would pass without testing anything.
            QVERIFY(inputs.size() >= 4);
            for (const QWidget* input : inputs) {
                // What a screen reader says: a button's visible text, or the name given.
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(input));
                // The name is asked of the accessibility interface, not of accessibleName(),
                // because a button may be named by its visible text alone.
                QVERIFY2(accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty(),
                         input->metaObject()->className());
                if (qobject_cast<const QAbstractButton*>(input))
                    continue;
                // Every field has a label with a mnemonic that moves to it.
                bool labelled = false;
                // The buddy link is what moves the focus when the mnemonic after the & is pressed,
                // so a label counts only when it has both.
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    labelled = labelled || (label->buddy() == input && label->text().contains(u'&'));
                QVERIFY2(labelled, qPrintable(input->accessibleName()));
            }
        }
    }
};

CARDRW_WIDGET_TEST_MAIN(StationEditorsTest)
#include "station_editors_test.moc"
