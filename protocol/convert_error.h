#pragma once

#include <stdexcept>
#include <string>

namespace cardrw {

// Raised when a text is not a whole number or a pair is not two hexadecimal digits.
// Message(): "'<text>' is not a valid integer value"; what() gives the same text in UTF-8.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::u16string& failedText);

    const std::u16string& Message() const { return message_; }

private:
    std::u16string message_;
};

std::string ToUtf8(const std::u16string& text);

} // namespace cardrw
