// Errors as values beside results, used throughout the render library and
// the viewer: an operation that can fail returns Result<T> or Status.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace korvo {

// A failure, carried as the one line of text the user will read.
struct Error {
  std::string text;
};

template <class T>
using Result = std::expected<T, Error>;

// The result of an operation that yields nothing but may fail.
using Status = std::expected<void, Error>;

// Builds the unexpected side of a Result or Status from a message.
inline std::unexpected<Error> Fail(std::string text) { return std::unexpected<Error>(Error{std::move(text)}); }

}  // namespace korvo
