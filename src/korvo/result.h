// Errors as values beside results, used throughout the render library and
// the viewer: an operation that can fail returns Result<T> or Status, and a
// failure is made with Fail.
#pragma once

#include <cstdlib>
#include <expected>
#include <string>
#include <utility>
#include <variant>

namespace korvo {

// A failure, carried as the one line of text the user will read.
struct Error {
  std::string text;
};

#if defined(__cpp_lib_expected)

template <class T>
using Result = std::expected<T, Error>;

// The result of an operation that yields nothing but may fail.
using Status = std::expected<void, Error>;

using Failure = std::unexpected<Error>;

#else

// The fuzzing build uses clang 14, which cannot compile the standard
// library's std::expected; this stand-in offers the part of its surface the
// code uses.
class Failure {
 public:
  explicit Failure(Error error) : error_(std::move(error)) {}
  const Error& error() const { return error_; }

 private:
  Error error_;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, failure.error()) {}
  template <class U>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Failure>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, T>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return Get(); }
  const T& operator*() const { return Get(); }
  T* operator->() { return &Get(); }
  const T* operator->() const { return &Get(); }
  T& value() { return Get(); }
  const T& value() const { return Get(); }
  template <class U>
  T value_or(U&& fallback) const {
    return has_value() ? Get() : T(std::forward<U>(fallback));
  }
  const Error& error() const { return std::get<1>(state_); }

 private:
  T& Get() { return has_value() ? std::get<0>(state_) : (std::abort(), std::get<0>(state_)); }
  const T& Get() const { return has_value() ? std::get<0>(state_) : (std::abort(), std::get<0>(state_)); }
  std::variant<T, Error> state_;
};

template <>
class Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(failure.error()), failed_(true) {}
  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

#endif

// The failure side of a Result or Status, from a message or an error.
inline Failure Fail(std::string text) { return Failure(Error{std::move(text)}); }
inline Failure Fail(Error error) { return Failure(std::move(error)); }

}  // namespace korvo
