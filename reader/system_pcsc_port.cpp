#include "reader/system_pcsc_port.h"

#include "card/translated.h"
#include "reader/failure.h"
#include "reader/pcsc_api.h"

#include <QStringList>

#include <algorithm>

namespace cardrw {
namespace {

// The codes that say the reader, or the service that has it, is no longer there.
bool ReaderGone(LONG code) {
    switch (code) {
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_E_NO_READERS_AVAILABLE:
    case SCARD_E_INVALID_HANDLE: // the service forgot the context or the connection: it restarted
    case SCARD_F_COMM_ERROR:
        return true;
    default:
        return false;
    }
}

// The codes that say the card is not there to talk to (or no longer): taken away, reset by
// another program, mute, or not a card the reader can speak with.
bool CardNotThere(LONG code) {
    switch (code) {
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_RESET_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_E_CARD_UNSUPPORTED:
    case SCARD_E_PROTO_MISMATCH:
    case SCARD_E_NOT_TRANSACTED:
    case SCARD_E_TIMEOUT:
        return true;
    default:
        return false;
    }
}

QString Quoted(const std::string& name) {
    return QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
}

// Ends the work as a lost serial port does: the reader went away, or failed in a way no retry mends.
[[noreturn]] void ThrowPortFailed(const std::string& reader, LONG code) {
    const QString why = QString::fromStdString(pcsc::ErrorText(code));
    throw Failure{
        Outcome::PortFailed,
        ReaderGone(code)
            ? card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 is gone: %2"), Quoted(reader), why)
            : card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 failed: %2"), Quoted(reader), why)};
}

std::vector<std::string> NamesIn(const std::vector<char>& multiString) {
    std::vector<std::string> names;
    for (auto at = multiString.begin(); at != multiString.end() && *at != '\0';) {
        const auto end = std::find(at, multiString.end(), '\0');
        names.emplace_back(at, end);
        at = end == multiString.end() ? end : end + 1;
    }
    return names;
}

// The readers the service lists now; the code when it cannot say (none listed is no error).
LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>& names) {
    names.clear();
    for (int attempt = 0; attempt < 3; ++attempt) { // a reader plugged in between the two calls
        DWORD size = 0;
        LONG code = pcsc::ListReaders(context, nullptr, &size);
        if (code == SCARD_S_SUCCESS && size > 0) {
            std::vector<char> multiString(size);
            code = pcsc::ListReaders(context, multiString.data(), &size);
            if (code == SCARD_E_INSUFFICIENT_BUFFER)
                continue;
            if (code == SCARD_S_SUCCESS)
                names = NamesIn(multiString);
        }
        return code == SCARD_E_NO_READERS_AVAILABLE ? SCARD_S_SUCCESS : code;
    }
    return SCARD_E_INSUFFICIENT_BUFFER;
}

class Context {
public:
    Context() { code_ = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_); }
    ~Context() {
        if (code_ == SCARD_S_SUCCESS)
            SCardReleaseContext(context_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    LONG Code() const { return code_; }
    SCARDCONTEXT Get() const { return context_; }
    SCARDCONTEXT Release() {
        code_ = SCARD_E_INVALID_HANDLE;
        return context_;
    }

private:
    SCARDCONTEXT context_ = 0;
    LONG code_;
};

constexpr DWORD kProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
// A short APDU's longest response: 256 bytes of data and the status word.
constexpr DWORD kLongestResponse = 258;

class SystemPcscPort final : public PcscPort {
public:
    SystemPcscPort(SCARDCONTEXT context, std::string name) : context_(context), name_(std::move(name)) {}
    ~SystemPcscPort() override {
        Disconnect();
        SCardReleaseContext(context_);
    }
    SystemPcscPort(const SystemPcscPort&) = delete;
    SystemPcscPort& operator=(const SystemPcscPort&) = delete;

    const std::string& ReaderName() const override { return name_; }

    bool CardPresent(int waitMs) override {
        pcsc::ReaderState state{};
        state.szReader = name_.c_str();
        state.dwCurrentState = seen_;
        const LONG code = pcsc::GetStatusChange(context_, static_cast<DWORD>(std::max(waitMs, 0)), &state, 1);
        if (code == SCARD_E_TIMEOUT)
            return Present(seen_);
        if (code != SCARD_S_SUCCESS)
            ThrowPortFailed(name_, code);
        if (state.dwEventState & SCARD_STATE_UNKNOWN)
            ThrowPortFailed(name_, SCARD_E_UNKNOWN_READER);
        seen_ = state.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        // A card taken away, or taken away and another put in since: the connection is to no card.
        if (connected_ && (!Present(seen_) || !ConnectionStands()))
            Disconnect();
        return Present(seen_);
    }

    bool Connect() override {
        if (connected_) {
            const LONG code = SCardReconnect(card_, SCARD_SHARE_EXCLUSIVE, kProtocols, SCARD_RESET_CARD, &protocol_);
            if (code == SCARD_S_SUCCESS)
                return true;
            if (!CardNotThere(code))
                ThrowPortFailed(name_, code);
            Disconnect(); // and connect afresh, to whatever card is there now
        }
        const LONG code = pcsc::Connect(context_, name_.c_str(), SCARD_SHARE_EXCLUSIVE, kProtocols, &card_, &protocol_);
        if (code == SCARD_E_SHARING_VIOLATION)
            throw Failure{
                Outcome::PortFailed,
                card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 is in use by another program"),
                                     Quoted(name_))};
        if (CardNotThere(code))
            return false;
        if (code != SCARD_S_SUCCESS)
            ThrowPortFailed(name_, code);
        connected_ = true;
        return true;
    }

    bool Connected() const override { return connected_; }

    void Disconnect() override {
        if (connected_)
            SCardDisconnect(card_, SCARD_LEAVE_CARD); // a card already gone leaves nothing to undo
        connected_ = false;
    }

    std::optional<std::vector<uint8_t>> Transmit(std::span<const uint8_t> apdu) override {
        if (!connected_)
            return std::nullopt;
        const SCARD_IO_REQUEST header = pcsc::SendHeader(protocol_);
        std::vector<uint8_t> response(kLongestResponse);
        DWORD size = kLongestResponse;
        const LONG code = SCardTransmit(card_, &header, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr,
                                        response.data(), &size);
        // A response ends with its status word. Without one the card did not answer: vpcd (and so
        // pcscd) says "success" with no byte when the card leaves before its response.
        if (code == SCARD_S_SUCCESS && size >= 2) {
            response.resize(size);
            return response;
        }
        if (code != SCARD_S_SUCCESS && !CardNotThere(code))
            ThrowPortFailed(name_, code);
        Disconnect();
        return std::nullopt;
    }

private:
    static bool Present(DWORD state) { return (state & SCARD_STATE_PRESENT) && !(state & SCARD_STATE_MUTE); }

    // Whether the connection is still to the card it was made to (not to one taken away).
    bool ConnectionStands() {
        DWORD state = 0;
        DWORD protocol = 0;
        const LONG code = pcsc::Status(card_, &state, &protocol);
        if (code == SCARD_S_SUCCESS)
            return true;
        if (!CardNotThere(code))
            ThrowPortFailed(name_, code);
        return false;
    }

    SCARDCONTEXT context_;
    std::string name_;
    DWORD seen_ = SCARD_STATE_UNAWARE; // the reader's state as the last look saw it
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool connected_ = false;
};

QString ListedNames(const std::vector<std::string>& names) {
    QStringList quoted;
    for (const std::string& name : names)
        quoted << Quoted(name);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

std::optional<std::string> PcscServiceUnanswered() {
    Context context;
    std::vector<std::string> names;
    const LONG code = context.Code() != SCARD_S_SUCCESS ? context.Code() : ListReaders(context.Get(), names);
    if (code == SCARD_S_SUCCESS)
        return std::nullopt;
    return pcsc::ErrorText(code);
}

std::vector<std::string> ListedPcscReaders() {
    Context context;
    std::vector<std::string> names;
    if (context.Code() != SCARD_S_SUCCESS || ListReaders(context.Get(), names) != SCARD_S_SUCCESS)
        return {};
    return names;
}

std::unique_ptr<PcscPort> OpenPcscPort(const std::string& readerName) {
    Context context;
    if (context.Code() != SCARD_S_SUCCESS)
        throw Failure{Outcome::PortFailed,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader %1 cannot be opened: no PC/SC "
                                                                       "service answers (%2)"),
                                           Quoted(readerName), pcsc::ErrorText(context.Code()))};
    std::vector<std::string> names;
    if (const LONG code = ListReaders(context.Get(), names); code != SCARD_S_SUCCESS)
        ThrowPortFailed(readerName, code);
    if (std::find(names.begin(), names.end(), readerName) == names.end())
        throw Failure{Outcome::PortFailed,
                      names.empty()
                          ? card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "there is no PC/SC reader %1: the "
                                                                             "system lists none"),
                                                 Quoted(readerName))
                          : card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "there is no PC/SC reader %1; the "
                                                                             "system lists %2"),
                                                 Quoted(readerName), ListedNames(names))};
    return std::make_unique<SystemPcscPort>(context.Release(), readerName);
}

} // namespace cardrw
