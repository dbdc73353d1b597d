#include "issuance/gb18030.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <QStringEncoder>
#endif

namespace cardrw::issuance {

#ifdef _WIN32
namespace {
// Windows has GB18030 as a code page of its own; Qt for Windows, built without ICU, does not.
constexpr UINT kGb18030CodePage = 54936;

std::wstring Decoded(const QByteArray& bytes) {
    const int length = MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.constData(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.constData(), static_cast<int>(bytes.size()),
                            text.data(), length);
    return text;
}
} // namespace

std::optional<QByteArray> EncodeGb18030(const QString& text) {
    if (text.isEmpty())
        return QByteArray();
    const std::wstring wide = text.toStdWString();
    // The code page takes no WC_NO_BEST_FIT_CHARS; the read-back below refuses any character that
    // was put for another.
    const int length = WideCharToMultiByte(kGb18030CodePage, WC_ERR_INVALID_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    QByteArray bytes(length, '\0');
    WideCharToMultiByte(kGb18030CodePage, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), length, nullptr, nullptr);
    if (Decoded(bytes) != wide)
        return std::nullopt;
    return bytes;
}
#else
std::optional<QByteArray> EncodeGb18030(const QString& text) {
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}
#endif

} // namespace cardrw::issuance
