// Decoding JSON documents into plain records, with the key rules that
// pipeline files and chart configurations share:
// - a key matches a field exactly if it can, else without regard to case;
// - keys that match no field are ignored, at every level;
// - a missing key, or null as its value, leaves the field at its default;
// - types are strict: strings must be strings, lists arrays, records
//   objects; integer fields take integer literals only (no fraction, no
//   exponent) within their range; float fields take any number within the
//   single-precision range; numbers in quotes are refused;
// - the text must be exactly one JSON value, white space around it allowed.
// The first violation fails the whole decode; its message names the place.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvo/result.h"

namespace korvo {

using Json = nlohmann::json;

// Parses text that must hold exactly one JSON value. The error carries the
// parser's position (line and column) and reason.
Result<Json> ParseJson(std::string_view text);

// The parse error for text that starts with a UTF-8 byte-order mark, which
// the parser would skip although it is no white space; none otherwise.
Status RefuseByteOrderMark(std::string_view text);

// Whether a and b are equal when ASCII letter case is ignored.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Walks a parsed document, filling records. Remembers the first error; once
// one is recorded every later read does nothing.
class JsonDecoder {
 public:
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  // The member of object for key: exact match first, else the first member
  // whose name equals key ignoring ASCII case. nullptr when there is none.
  static const Json* Member(const Json& object, std::string_view key);

  // Reads value into out. Null leaves out unchanged. path names the value in
  // messages (for example "Plots[2].S").
  void Read(const Json& value, std::string& out, const std::string& path);
  void Read(const Json& value, bool& out, const std::string& path);
  void Read(const Json& value, int64_t& out, const std::string& path);
  void Read(const Json& value, int32_t& out, const std::string& path);
  void Read(const Json& value, float& out, const std::string& path);

  // A JSON array, element by element; out is replaced.
  template <class T>
  void Read(const Json& value, std::vector<T>& out, const std::string& path);

  // A JSON object whose keys are decimal integers ("0", "1", ...); out is
  // replaced.
  template <class T>
  void Read(const Json& value, std::map<int, T>& out, const std::string& path);

  // A record: a JSON object decoded by the record's own
  // DecodeFields(JsonDecoder&, const Json& object, Record&, const std::string& path).
  template <class Record>
    requires requires(JsonDecoder& d, const Json& j, Record& r, const std::string& p) { DecodeFields(d, j, r, p); }
  void Read(const Json& value, Record& out, const std::string& path) {
    if (Failed() || value.is_null()) return;
    if (!Expect(value.is_object(), value, "an object", path)) return;
    DecodeFields(*this, value, out, path);
  }

  // Reads the member key of object into out, by the key rules above.
  template <class T>
  void Field(const Json& object, std::string_view key, T& out, const std::string& path) {
    if (Failed()) return;
    if (const Json* member = Member(object, key)) Read(*member, out, Join(path, key));
  }

 private:
  static std::string Join(const std::string& path, std::string_view key);
  bool Expect(bool condition, const Json& value, std::string_view wanted, const std::string& path);

  std::string error_;
};

// Parses text and decodes it as one Record. The error names the document
// (what) and the place of the first violation.
template <class Record>
Result<Record> DecodeJson(std::string_view text, const std::string& what) {
  auto document = ParseJson(text);
  if (!document) return Fail(what + ": " + document.error().text);
  Record record{};
  JsonDecoder decoder;
  decoder.Read(*document, record, "");
  if (decoder.Failed()) return Fail(what + ": " + decoder.Error());
  return record;
}

template <class T>
void JsonDecoder::Read(const Json& value, std::vector<T>& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (!Expect(value.is_array(), value, "an array", path)) return;
  std::vector<T> items(value.size());
  for (size_t i = 0; i < value.size() && !Failed(); ++i) Read(value[i], items[i], path + "[" + std::to_string(i) + "]");
  if (!Failed()) out = std::move(items);
}

template <class T>
void JsonDecoder::Read(const Json& value, std::map<int, T>& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (!Expect(value.is_object(), value, "an object", path)) return;
  std::map<int, T> items;
  // Keys that name one unit ("1", "01") each decode alone; the last one
  // replaces the others whole, so no fields of theirs mix.
  for (const auto& [key, item] : value.items()) {
    int number = 0;
    const char* end = key.data() + key.size();
    auto [stop, ec] = std::from_chars(key.data(), end, number);
    if (key.empty() || ec != std::errc() || stop != end) {
      error_ = Join(path, key) + ": key must be a whole number";
      return;
    }
    T entry{};
    Read(item, entry, Join(path, key));
    if (Failed()) return;
    items[number] = std::move(entry);
  }
  out = std::move(items);
}

}  // namespace korvo
