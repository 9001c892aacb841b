// Takes typed values off the front of a fuzz input, so a target can turn
// arbitrary bytes into parameters and still hand the rest on as data.
// Running out of bytes gives zeros, never a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t value = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }

  // A plain value of sizeof(T) bytes; missing bytes read as zero.
  template <class T>
  T Raw() {
    unsigned char bytes[sizeof(T)] = {};
    size_t count = rest_.size() < sizeof(T) ? rest_.size() : sizeof(T);
    std::memcpy(bytes, rest_.data(), count);
    rest_.remove_prefix(count);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  // Everything not yet taken.
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
