#pragma once
// A value or the reason it could not be had. Failures here are expected outcomes
// (a damaged file, a missing folder), so they travel as values, not exceptions.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace kestrova::models {

struct Failure {
    std::string reason;
};

template <class T>
class Expected {
public:
    Expected(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Expected(Failure failure) : reason_(std::move(failure.reason)) {}  // NOLINT

    [[nodiscard]] bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { assert(ok()); return *value_; }
    const T& value() const { assert(ok()); return *value_; }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    [[nodiscard]] const std::string& reason() const { return reason_; }

private:
    std::optional<T> value_;
    std::string reason_;
};

// Success or a reason, for operations without a result.
class Status {
public:
    Status() = default;
    Status(Failure failure) : failed_(true), reason_(std::move(failure.reason)) {}  // NOLINT
    [[nodiscard]] bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const std::string& reason() const { return reason_; }

private:
    bool failed_ = false;
    std::string reason_;
};

}  // namespace kestrova::models
