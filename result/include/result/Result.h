// A value, or the reason there is none: the result type of the library's modern API.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace scopedsp {

// Holds either a T or a short text saying why there is no T ("no transition found",
// "scope.csv:12:3: expected a number, found \"abc\""). Reading the value of a failed result is
// a programming error (checked by assert in debug builds).
template <class T>
class [[nodiscard]] Result {
public:
  // A result holding value.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  // A result without a value, with the reason why (which should not be empty).
  static Result failure(std::string reason) { return Result(FailureTag{}, std::move(reason)); }

  bool ok() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }

  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T& value() & {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Why there is no value; empty when there is one.
  const std::string& reason() const noexcept { return reason_; }

private:
  struct FailureTag {};
  Result(FailureTag /*unused*/, std::string reason) : reason_(std::move(reason)) {}

  std::optional<T> value_;
  std::string reason_;
};

}  // namespace scopedsp
