#pragma once

#include <optional>
#include <string>
#include <utility>

namespace cardrw::card {

// A value, or the message that says why there is none. Formats and files answer with this
// rather than throwing, so callers on an event loop need no guard.
template <class T> class Outcome {
public:
    static Outcome Ok(T value) { return Outcome(std::move(value), {}); }
    static Outcome Fail(std::string error) { return Outcome(std::nullopt, std::move(error)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    const std::string& error() const { return error_; }

private:
    Outcome(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

// For operations with nothing to return but success.
struct Done {};

} // namespace cardrw::card
