#include "station/editors/trailer_dialog.h"

#include "station/editors/access_words.h"
#include "station/editors/hex_field.h"
#include "station/editors/wrapped_label.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cardrw::station {

namespace {
constexpr int kKeyBytes = 6;

// The bytes from `offset` on when every one of them is known.
template <size_t N> std::optional<std::array<uint8_t, N>> KnownBytes(const card::BlockBytes& block, size_t offset) {
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        // A single unknown byte makes the whole result empty, so a key known in part is never
        // shown as if it were complete.
        if (!block[offset + i])
            return std::nullopt;
        bytes[i] = *block[offset + i];
    }
    return bytes;
}

// Why a key field cannot be taken, naming it; empty when it can.
QString KeyProblem(const QLineEdit* field, const QString& name) {
    // Only the length is looked at, since the field's validator keeps other characters out. 12
    // digits (2 * 6) pass, an empty field is called unknown, and 5 digits are reported with their
    // count.
    const qsizetype digits = field->text().size();
    if (digits == 2 * kKeyBytes)
        return {};
    if (digits == 0)
        return TrailerDialog::tr("%1 is unknown: type its 12 hexadecimal digits.").arg(name);
    return TrailerDialog::tr("%1 needs exactly 12 hexadecimal digits; it has %2.").arg(name).arg(digits);
}
} // namespace

TrailerDialog::TrailerDialog(const card::BlockBytes& trailer, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Edit sector trailer"));
    BuildWidgets();
    LayOut();
    // The fields are filled before the signals are connected, so Update does not run once for each
    // value set while the rest is still missing.
    ShowStart(trailer);
    for (QLineEdit* field : {keyA_, keyB_, userByte_})
        connect(field, &QLineEdit::textChanged, this, &TrailerDialog::Update);
    for (QComboBox* box : conditions_)
        connect(box, &QComboBox::currentIndexChanged, this, &TrailerDialog::Update);
    // Needed once by hand: without it the texts would stay empty and OK would be enabled whatever
    // the starting values are.
    Update();
}

void TrailerDialog::BuildWidgets() {
    startNote_ = WrappedLabel(this);
    startNote_->setAccessibleName(tr("What was unknown or malformed in the card's own trailer"));

    keyA_ = new QLineEdit(this);
    keyA_->setAccessibleName(tr("Key A, 12 hexadecimal digits"));
    keyB_ = new QLineEdit(this);
    keyB_->setAccessibleName(tr("Key B, 12 hexadecimal digits"));
    for (QLineEdit* key : {keyA_, keyB_}) {
        MakeHexField(key, kKeyBytes);
        key->setPlaceholderText(tr("unknown: type 12 hexadecimal digits"));
    }

    const QStringList dataChoices = DataConditionChoices();
    const QStringList trailerChoices = TrailerConditionChoices();
    for (size_t block = 0; block < conditions_.size(); ++block) {
        auto* box = new QComboBox(this);
        // Boxes 0 to 2 stand for the data blocks and box 3 for the trailer, the same order as in
        // AccessConditions.
        const bool isTrailer = block == 3;
        box->addItems(isTrailer ? trailerChoices : dataChoices);
        // The closed box may cut its text short, so each entry carries its full words as a tooltip
        // too.
        for (int i = 0; i < box->count(); ++i)
            box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
        // The words are long: the box stays a sensible width and the list shows them whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(40);
        box->setAccessibleName(isTrailer ? tr("Access condition of the trailer")
                                         : tr("Access condition of data block %1").arg(block));
        conditions_[block] = box;
    }

    userByte_ = new QLineEdit(this);
    MakeHexField(userByte_, 1);
    userByte_->setAccessibleName(tr("User byte (byte 9), 2 hexadecimal digits"));

    accessBytes_ = WrappedLabel(this);
    accessBytes_->setAccessibleName(tr("The access bytes these choices make"));
    summary_ = WrappedLabel(this);
    summary_->setAccessibleName(tr("What these access bytes allow"));
    refusal_ = WrappedLabel(this);
    refusal_->setAccessibleName(tr("Why the new trailer cannot be accepted"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleDescription(tr("Accept the new trailer"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleDescription(tr("Leave the trailer as it was"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Each call places the second widget right after the first, so the pairs must be set in the
    // order of the finished chain.
    setTabOrder(keyA_, keyB_);
    setTabOrder(keyB_, conditions_[0]);
    for (size_t block = 1; block < conditions_.size(); ++block)
        setTabOrder(conditions_[block - 1], conditions_[block]);
    setTabOrder(conditions_[3], userByte_);
    setTabOrder(userByte_, buttons_);
}

void TrailerDialog::LayOut() {
    // Created without a parent; addLayout below hands it over to the dialog's main layout.
    auto* form = new QFormLayout;
    // Rows given as text get a label whose mnemonic moves to the field.
    form->addRow(tr("Key &A:"), keyA_);
    form->addRow(tr("Key &B:"), keyB_);
    form->addRow(tr("Data block &0:"), conditions_[0]);
    form->addRow(tr("Data block &1:"), conditions_[1]);
    form->addRow(tr("Data block &2:"), conditions_[2]);
    form->addRow(tr("&Trailer:"), conditions_[3]);
    form->addRow(tr("&User byte:"), userByte_);
    form->addRow(tr("Access bytes:"), accessBytes_);
    form->addRow(tr("Allows:"), summary_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startNote_);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addWidget(buttons_);
}

void TrailerDialog::ShowStart(const card::BlockBytes& trailer) {
    QStringList notes;
    const auto keyA = KnownBytes<kKeyBytes>(trailer, card::kKeyAOffset);
    const auto keyB = KnownBytes<kKeyBytes>(trailer, card::kKeyBOffset);
    if (keyA)
        keyA_->setText(PlainHex(*keyA));
    else
        notes << tr("Key A was unknown; type it, nothing is made up for it.");
    if (keyB)
        keyB_->setText(PlainHex(*keyB));
    else
        notes << tr("Key B was unknown; type it, nothing is made up for it.");

    // Used when the card's own access bytes cannot be read or decoded, so that the boxes still
    // start from a defined choice.
    AccessConditions start{kTransportDataCondition, kTransportDataCondition, kTransportDataCondition,
                           kTransportTrailerCondition};
    bool accessKnown = false;
    // Three outcomes: unknown bytes and malformed bytes each leave a note and keep the transport
    // start, and only bytes that decode replace it.
    if (const auto access = KnownBytes<3>(trailer, card::kAccessOffset); !access) {
        notes << tr("The card's own access bytes were unknown; the choices start at the transport configuration "
                    "(FF 07 80, user byte 69).");
    } else if (const auto decoded = DecodeAccessBits(*access); !decoded) {
        notes << tr("The card's own access bytes %1 are malformed (their copies disagree); the choices start at the "
                    "transport configuration (FF 07 80, user byte 69).")
                     .arg(SpacedHex(*access));
    } else {
        start = *decoded;
        accessKnown = true;
    }
    for (size_t block = 0; block < conditions_.size(); ++block)
        conditions_[block]->setCurrentIndex(start[block]);

    // The card's user byte is taken over only together with its access bytes. Otherwise it starts
    // at 69 even if the card's value is known, matching the notes above, which announce the full
    // transport configuration.
    const card::MaybeByte userByte = accessKnown ? trailer[card::kAccessOffset + 3] : std::nullopt;
    const uint8_t shownUserByte = userByte.value_or(kTransportUserByte);
    userByte_->setText(PlainHex(std::span(&shownUserByte, 1)));
    if (accessKnown && !userByte)
        notes << tr("The card's user byte was unknown; it starts at 69.");

    startNote_->setText(notes.join(u'\n'));
    startNote_->setVisible(!notes.isEmpty());
}

AccessConditions TrailerDialog::Conditions() const {
    AccessConditions chosen{};
    // The index serves as the condition value, which works because the choice lists are built in
    // the order 0 to 7.
    for (size_t block = 0; block < conditions_.size(); ++block)
        chosen[block] = static_cast<uint8_t>(conditions_[block]->currentIndex());
    return chosen;
}

std::array<uint8_t, card::kAccessBytes> TrailerDialog::AccessBytes() const {
    // With the transport choices this encodes to FF 07 80, and user byte 69 completes the four
    // bytes.
    const std::array<uint8_t, 3> encoded = EncodeAccessBits(Conditions());
    const auto userByte = HexFieldBytes(userByte_, 1);
    // An unfinished user byte keeps the transport one in the live display; OK is refused meanwhile.
    return {encoded[0], encoded[1], encoded[2], userByte ? userByte->front() : kTransportUserByte};
}

card::BlockBytes TrailerDialog::Trailer() const {
    // All bytes start unknown, and a key field that is not complete leaves its six bytes that way.
    // With every field complete, 6 + 4 + 6 = 16 bytes are known.
    card::BlockBytes trailer{};
    const auto put = [&trailer](size_t offset, std::span<const uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            trailer[offset + i] = bytes[i];
    };
    if (const auto keyA = HexFieldBytes(keyA_, kKeyBytes))
        put(card::kKeyAOffset, *keyA);
    if (const auto keyB = HexFieldBytes(keyB_, kKeyBytes))
        put(card::kKeyBOffset, *keyB);
    put(card::kAccessOffset, AccessBytes());
    // AccessBytes fills in 69 for an unfinished user byte, which is meant for display only. This
    // must come after the access bytes are put in, to make that byte unknown again.
    if (!HexFieldBytes(userByte_, 1))
        trailer[card::kAccessOffset + 3] = std::nullopt;
    return trailer;
}

QString TrailerDialog::Refusal() const {
    // The label's text doubles as the stored result of the last Update; it is empty exactly when
    // OK is enabled.
    return refusal_->text();
}

void TrailerDialog::Update() {
    const std::array<uint8_t, card::kAccessBytes> access = AccessBytes();
    // The three bytes the words below name; the user byte has its own field, which may be half typed.
    accessBytes_->setText(SpacedHex(std::span(access).first(3)));
    summary_->setText(AccessBytesWords(access));

    // All problems are gathered, not just the first, so the operator sees at once everything that
    // is left to do.
    QStringList problems;
    for (const QString& problem : {KeyProblem(keyA_, tr("Key A")), KeyProblem(keyB_, tr("Key B"))}) {
        if (!problem.isEmpty())
            problems << problem;
    }
    if (!HexFieldBytes(userByte_, 1))
        problems << tr("The user byte needs exactly 2 hexadecimal digits.");
    // Complete fields are not enough: conditions that would lock the trailer for good also end up
    // here and keep OK disabled.
    if (const auto refusal = TrailerRefusalWords(access))
        problems << *refusal;

    refusal_->setText(problems.join(u'\n'));
    refusal_->setVisible(!problems.isEmpty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problems.isEmpty());
}

} // namespace cardrw::station
