#include "reader/pcsc_line.h"

#include "card/translated.h"
#include "protocol/access_bits.h"
#include "protocol/apdu.h"
#include "protocol/hex_codec.h"
#include "protocol/reader_status.h"
#include "protocol/reply_frames.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"

#include <algorithm>
#include <chrono>

namespace cardrw {

namespace {
inline constexpr char16_t kApduSendPrefix[] = u"APDU> ";
inline constexpr char16_t kApduReceivePrefix[] = u"APDU< ";
inline constexpr int kPresenceSliceMs = 50;
inline constexpr uint8_t kTrailer = 3;

// The status words a reader answers with when it refuses; any other is no answer we understand.
bool KnownRefusal(uint16_t sw) {
    switch (sw) {
    case kSwFailed:
    case kSwNotSupported:
    case kSwSecurityNotSatisfied:
    case kSwNotAllowed:
    case kSwKeyNumberInvalid:
    case kSwWrongLength:
    case kSwWrongParameters:
    case kSwInsNotSupported:
    case kSwClassNotSupported:
        return true;
    default:
        return false;
    }
}

// A reader that does not know the general authenticate answers so; it knows the older form.
bool GeneralAuthenticateUnknown(uint16_t sw) {
    return sw == kSwNotSupported || sw == kSwInsNotSupported || sw == kSwClassNotSupported;
}

uint8_t Block(uint8_t sector, uint8_t block) {
    return static_cast<uint8_t>(sector * 4 + block);
}

QString HexOf(std::span<const uint8_t> bytes) {
    return QString::fromStdU16String(BytesToHexText(bytes)).trimmed();
}

const std::optional<std::vector<uint8_t>> kNoReply;
const std::vector<uint8_t> kBadReply; // an empty chunk: the Reader takes it for a bad reply
} // namespace

PcscLine::PcscLine(PcscPort& port, const ReaderProfile& profile, std::function<void(const QString&)> logLine,
                   std::function<bool()> cancelled)
    : port_(port), profile_(profile), logLine_(std::move(logLine)), cancelled_(std::move(cancelled)),
      legacyAuthenticate_(profile.legacyAuthenticate), authenticateEachRead_(profile.authenticateEachRead) {}

PcscLine::~PcscLine() = default;

std::optional<std::vector<uint8_t>> PcscLine::Exchange(std::span<const uint8_t> frame, TPendingKind, int) {
    leftDuringRequest_ = false;
    const auto request = ParseRequestFrame(frame);
    if (!request)
        return std::nullopt; // the serial reader does not answer such a frame either
    switch (request->command) {
    case CmdBeep:
        return Beep();
    case CmdReadSerial:
        return Poll();
    default:
        return CardRequest(*request);
    }
}

std::optional<QString> PcscLine::WhyNoReply() const {
    if (!leftDuringRequest_)
        return std::nullopt;
    return card::TranslatedText(
        QT_TRANSLATE_NOOP("cardrw", "the card left the reader %1, or was reset, before the response came"),
        QString::fromStdString(port_.ReaderName()));
}

void PcscLine::Pause(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const bool present = port_.CardPresent(0);
    while (!Cancelled()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        if (port_.CardPresent(static_cast<int>(std::min<long long>(left, kPresenceSliceMs))) == present)
            continue;
        if (present) { // the card went: whatever comes next is connected and its UID read anew
            if (port_.Connected())
                port_.Disconnect();
            DropConnection();
        }
        return; // a card came or went: the next poll tells
    }
}

void PcscLine::Log(const char16_t* prefix, std::span<const uint8_t> bytes) {
    if (logLine_)
        logLine_(QString::fromStdU16String(prefix + BytesToHexText(bytes)));
}

std::optional<std::vector<uint8_t>> PcscLine::Transmit(std::span<const uint8_t> apdu) {
    Log(kApduSendPrefix, apdu);
    bytesSent_ += apdu.size();
    auto bytes = port_.Transmit(apdu);
    if (!bytes) {
        leftDuringRequest_ = true;
        DropConnection(); // the card left or was reset: connect again and read its UID again
        return std::nullopt;
    }
    Log(kApduReceivePrefix, *bytes);
    bytesReceived_ += bytes->size();
    return bytes;
}

PcscLine::Response PcscLine::Send(std::span<const uint8_t> apdu) {
    const auto bytes = Transmit(apdu);
    if (!bytes)
        return {};
    const auto split = SplitApduResponse(*bytes);
    if (!split)
        return {Sent::BadResponse, 0, {}};
    if (split->Ok())
        return {Sent::Ok, split->sw, split->data};
    return {KnownRefusal(split->sw) ? Sent::Refused : Sent::BadResponse, split->sw, {}};
}

void PcscLine::DropConnection() {
    connected_ = false;
    halted_ = false;
    uid_.reset();
    keys_.clear();
}

bool PcscLine::EnsureConnected() {
    if (connected_ && !halted_ && port_.Connected())
        return true;
    DropConnection();
    if (!port_.Connect()) // while connected: again, with a reset, as a halted card needs
        return false;
    const auto uid = Send(GetUidApdu());
    if (uid.sent == Sent::Lost)
        return false;
    connected_ = true;
    if (uid.sent == Sent::Ok && uid.data.size() == Uid{}.size())
        uid_ = Uid{uid.data[0], uid.data[1], uid.data[2], uid.data[3]}; // else there but not selected
    else if (uid.sent != Sent::Ok)
        halted_ = true; // a UID refused or garbled may come at the next try: connect again then
    unseenCard_ = named_ && uid_ != named_;
    return true;
}

std::vector<uint8_t> PcscLine::Serial(uint8_t status) {
    named_ = uid_;
    unseenCard_ = false;
    return SerialReplyFrame(status, uid_.value_or(Uid{}));
}

std::optional<std::vector<uint8_t>> PcscLine::RefusalForAnUnseenCard() {
    if (!unseenCard_)
        return std::nullopt;
    // The card polled is not in the reader: the reply names the one that is, and says nothing was
    // done. Said once: whoever goes on after it means the card now there.
    return Serial(kStatusNoCard);
}

std::optional<std::vector<uint8_t>> PcscLine::Poll() {
    if (!port_.CardPresent(0)) {
        if (port_.Connected())
            port_.Disconnect();
        DropConnection();
        return StatusReplyFrame(kStatusNoCard);
    }
    if (!EnsureConnected())
        return StatusReplyFrame(kStatusNoCard);
    if (!uid_)
        return StatusReplyFrame(kStatusNotSelected);
    return Serial(kStatusOk);
}

std::optional<std::vector<uint8_t>> PcscLine::Beep() {
    if (!profile_.beep)
        throw Failure{
            Outcome::ReaderFailure,
            card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 cannot beep"), port_.ReaderName())};
    // The buzzer's command goes through a card: one in the reader is connected for it.
    if (!port_.CardPresent(0) || !EnsureConnected())
        return StatusReplyFrame(kStatusNoCard);
    const auto bytes = Transmit(*profile_.beep);
    if (!bytes)
        return kNoReply;
    // The buzzer's answer is 90 and the state of the reader's lights.
    if (bytes->size() != 2 || (*bytes)[0] != 0x90)
        return kBadReply;
    return StatusReplyFrame(kStatusOk);
}

void PcscLine::RefuseWhatThisReaderCannotDo(const RequestFields& request) {
    const auto target = request.Target();
    if (request.command == CmdChangeKey && target && target->keyType == KeyType::B)
        // The serial reader replaces the key that authenticated; over PC/SC key A would have to be
        // written back, and no card lets key A be read.
        throw Failure{Outcome::ReaderFailure,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: this reader changes key B only "
                                                                       "together with key A; nothing was written"),
                                           target->sector)};
}

void PcscLine::ThrowNotThisProfile(std::span<const uint8_t> apdu, uint16_t sw) const {
    // A key the reader will not hold, or an authentication it does not know, says nothing of the
    // card: the reader takes keys another way, and every request would fail the same.
    const auto command = apdu.first(std::min<size_t>(apdu.size(), 5)); // the key stays out of it
    const uint8_t status[] = {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)};
    throw Failure{Outcome::ReaderFailure,
                  card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 refused %2… with %3: it takes keys "
                                                                   "otherwise than the profile %4 says; choose its "
                                                                   "profile (cardrw-cli --profile, the station's "
                                                                   "profile box)"),
                                       QString::fromStdString(port_.ReaderName()), HexOf(command), HexOf(status),
                                       QString::fromStdString(profile_.id))};
}

bool PcscLine::SameCardStillThere() {
    const auto uid = Send(GetUidApdu());
    if (uid.sent == Sent::Lost)
        return false; // gone: the connection is dropped
    if (uid.sent == Sent::Ok && uid.data.size() == Uid{}.size() &&
        Uid{uid.data[0], uid.data[1], uid.data[2], uid.data[3]} == uid_)
        return true;
    halted_ = true; // another card, or one that no longer answers: connect again and read its UID
    return false;
}

std::optional<std::vector<uint8_t>> PcscLine::CardRequest(const RequestFields& request) {
    // PC/SC looks at a reader in turns, and can miss a card swapped quickly: the UID read again
    // before each card request tells another card on the same connection.
    RefuseWhatThisReaderCannotDo(request);
    if (connected_ && !halted_ && uid_ && port_.Connected())
        SameCardStillThere();
    if (!EnsureConnected())
        return StatusReplyFrame(kStatusNoCard);
    if (!uid_)
        return StatusReplyFrame(kStatusNotSelected);
    const auto target = request.Target();
    if (!target)
        return Serial(kStatusKeyNotLoaded);
    if (request.command != CmdReadSector)
        if (auto refused = RefusalForAnUnseenCard())
            return refused;
    switch (request.command) {
    case CmdReadSector:
        return ReadSector(*target);
    case CmdWriteSector:
        return WriteSector(*target, request.data);
    default:
        return WriteTrailer(*target, request);
    }
}

PcscLine::Response PcscLine::LoadKey(const SectorKey& target, uint8_t& slot) {
    // A reader that takes the key type in place of a slot holds one key of each type.
    const std::vector<uint8_t> usable =
        profile_.keyTypeInLoadKey ? std::vector<uint8_t>{ApduKeyType(target.keyType)} : profile_.keySlots;
    for (auto& loaded : keys_)
        if (loaded.key == target.key && std::find(usable.begin(), usable.end(), loaded.slot) != usable.end()) {
            loaded.used = ++keyUses_;
            slot = loaded.slot;
            return {Sent::Ok, kSwOk, {}};
        }
    // A free slot first, else the one used longest ago.
    slot = usable.front();
    uint64_t oldest = UINT64_MAX;
    for (const uint8_t candidate : usable) {
        const auto held = std::find_if(keys_.begin(), keys_.end(), [&](const auto& k) { return k.slot == candidate; });
        const uint64_t used = held == keys_.end() ? 0 : held->used;
        if (used < oldest) {
            oldest = used;
            slot = candidate;
        }
    }
    std::erase_if(keys_, [&](const auto& k) { return k.slot == slot; });
    const Response loaded = Send(LoadKeyApdu(profile_.keyStructure, slot, target.key));
    if (loaded.sent == Sent::Ok)
        keys_.push_back({slot, target.key, ++keyUses_});
    return loaded;
}

std::optional<std::optional<std::vector<uint8_t>>> PcscLine::Authenticate(const SectorKey& target, uint8_t block) {
    uint8_t slot = 0;
    const Response loaded = LoadKey(target, slot);
    if (loaded.sent == Sent::Lost)
        return kNoReply;
    if (loaded.sent == Sent::BadResponse)
        return kBadReply;
    if (loaded.sent == Sent::Refused)
        ThrowNotThisProfile(LoadKeyApdu(profile_.keyStructure, slot, target.key), loaded.sw);

    const uint8_t keyNumber = profile_.keyTypeInLoadKey ? profile_.keySlots.front() : slot;
    const bool general = !legacyAuthenticate_;
    Response auth = general ? Send(GeneralAuthenticateApdu(block, target.keyType, keyNumber))
                            : Send(LegacyAuthenticateApdu(block, target.keyType, keyNumber));
    if (general && auth.sent == Sent::Refused && GeneralAuthenticateUnknown(auth.sw)) {
        legacyAuthenticate_ = true; // for the rest of the line's life: the reader stays the same
        auth = Send(LegacyAuthenticateApdu(block, target.keyType, keyNumber));
    }
    switch (auth.sent) {
    case Sent::Ok:
        return std::nullopt;
    case Sent::Lost:
        return kNoReply;
    case Sent::BadResponse:
        return kBadReply;
    case Sent::Refused:
        break;
    }
    if (auth.sw == kSwKeyNumberInvalid || GeneralAuthenticateUnknown(auth.sw))
        ThrowNotThisProfile(legacyAuthenticate_ ? LegacyAuthenticateApdu(block, target.keyType, keyNumber)
                                                : GeneralAuthenticateApdu(block, target.keyType, keyNumber),
                            auth.sw);
    halted_ = true; // a MIFARE card that refused a key answers nothing until selected again
    return Serial(kStatusAuthFailed);
}

std::optional<std::vector<uint8_t>> PcscLine::RetriedWithItsOwnAuthentication(const SectorKey& target, uint8_t b) {
    if (auto refused = Authenticate(target, Block(target.sector, b)))
        return *refused ? std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{}) : std::nullopt;
    const Response read = Send(ReadBinaryApdu(Block(target.sector, b)));
    if (read.sent == Sent::Lost)
        return std::nullopt;
    if (read.sent != Sent::Ok || read.data.size() != kBlockBytes)
        return std::vector<uint8_t>{};
    return read.data;
}

std::optional<std::vector<uint8_t>> PcscLine::ReadSector(const SectorKey& target) {
    std::vector<uint8_t> blocks;
    for (uint8_t b = 0; b < 3; ++b) {
        if (b == 0 || authenticateEachRead_)
            if (auto refused = Authenticate(target, Block(target.sector, b))) {
                if (b == 0 || !*refused)
                    return *refused;
                break; // the blocks read so far are the reply
            }
        const Response read = Send(ReadBinaryApdu(Block(target.sector, b)));
        if (read.sent == Sent::Lost)
            return kNoReply;
        if (read.sent == Sent::BadResponse || (read.sent == Sent::Ok && read.data.size() != kBlockBytes))
            return kBadReply;
        if (read.sent == Sent::Refused && b > 0 && !authenticateEachRead_) {
            // A reader that spends an authentication on each read refuses the next block: once
            // more authenticated, the block it gives says so, for the rest of the line's life.
            const auto again = RetriedWithItsOwnAuthentication(target, b);
            if (!again)
                return kNoReply;
            if (!again->empty()) {
                authenticateEachRead_ = true;
                blocks.insert(blocks.end(), again->begin(), again->end());
                continue;
            }
        }
        if (read.sent == Sent::Refused) {
            halted_ = true; // a refused operation halts a MIFARE card too
            break;
        }
        blocks.insert(blocks.end(), read.data.begin(), read.data.end());
    }
    static constexpr uint8_t kStatusByBlocksRead[] = {kStatusNoRight, kStatusBlock0Only, kStatusBlocks01Only,
                                                      kStatusOk};
    const uint8_t status = kStatusByBlocksRead[blocks.size() / kBlockBytes];
    if (blocks.empty())
        return Serial(status);
    named_ = uid_;
    unseenCard_ = false;
    return SectorReplyFrame(status, uid_.value_or(Uid{}), blocks);
}

std::optional<std::optional<std::vector<uint8_t>>> PcscLine::Update(uint8_t block,
                                                                    std::span<const uint8_t, kBlockBytes> data) {
    const Response written = Send(UpdateBinaryApdu(block, data));
    switch (written.sent) {
    case Sent::Ok:
        return std::nullopt;
    case Sent::Lost:
        return kNoReply;
    case Sent::BadResponse:
        return kBadReply;
    case Sent::Refused:
        break;
    }
    halted_ = true; // a refused operation halts a MIFARE card
    return Serial(kStatusNoRight);
}

std::optional<std::vector<uint8_t>> PcscLine::WriteSector(const SectorKey& target, const SectorData& data) {
    if (auto refused = Authenticate(target, Block(target.sector, 0)))
        return *refused;
    if (target.sector == 0)
        return Serial(kStatusNoRight); // block 0 holds the manufacturer's bytes: the reader writes none
    for (uint8_t b = 0; b < 3; ++b) {
        const auto piece = std::span<const uint8_t, kBlockBytes>(data.data() + b * kBlockBytes, kBlockBytes);
        if (auto refused = Update(Block(target.sector, b), piece))
            return *refused; // nothing or part written: said as failed
    }
    return Serial(kStatusOk);
}

std::optional<std::vector<uint8_t>> PcscLine::WriteTrailer(const SectorKey& target, const RequestFields& request) {
    const bool keysOnly = request.command == CmdChangeKey;
    const uint8_t mode = keysOnly ? kModeKeyA : request.mode;
    const uint8_t trailerBlock = Block(target.sector, kTrailer);
    if (auto refused = Authenticate(target, trailerBlock))
        return *refused;
    if (mode != kModeKeyA && mode != kModeKeysAB && mode != kModeKeysABAndAccess)
        return Serial(kStatusNoRight);

    std::array<uint8_t, kBlockBytes> trailer{};
    std::copy(request.newKeyA.begin(), request.newKeyA.end(), trailer.begin());
    if (mode == kModeKeysABAndAccess) {
        std::copy(request.access.begin(), request.access.end(), trailer.begin() + 6);
        std::copy(request.newKeyB.begin(), request.newKeyB.end(), trailer.begin() + 10);
    } else {
        // What the request does not give is kept as the card holds it.
        const Response read = Send(ReadBinaryApdu(trailerBlock));
        if (read.sent == Sent::Lost)
            return kNoReply;
        if (read.sent == Sent::BadResponse || (read.sent == Sent::Ok && read.data.size() != kBlockBytes))
            return kBadReply;
        if (read.sent == Sent::Refused) {
            halted_ = true;
            return Serial(kStatusNoRight);
        }
        const auto conditions = DecodeAccessBits(std::span<const uint8_t>(read.data).subspan(6, 3));
        if (!conditions)
            return Serial(kStatusNoRight); // malformed access bits have blocked the sector for good
        std::copy_n(read.data.begin() + 6, kAccessLength, trailer.begin() + 6);
        if (mode == kModeKeysAB)
            std::copy(request.newKeyB.begin(), request.newKeyB.end(), trailer.begin() + 10);
        else if (target.keyType == KeyType::B)
            std::copy(target.key.begin(), target.key.end(), trailer.begin() + 10);
        else if (KeyBIsReadable((*conditions)[kTrailer]))
            std::copy_n(read.data.begin() + 10, kKeyLength, trailer.begin() + 10);
        else
            throw Failure{Outcome::ReaderFailure,
                          card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: key B is not given and its "
                                                                           "access conditions do not let key A read "
                                                                           "it, so the trailer cannot be written "
                                                                           "whole; nothing was written"),
                                               target.sector)};
    }
    if (auto refused = Update(trailerBlock, trailer))
        return *refused;
    return Serial(kStatusOk);
}

} // namespace cardrw
