// The shared JSON key rules and strict scalar decoding.
#include "korvo/json.h"

#include <cmath>
#include <limits>

namespace korvo {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

namespace {

// The parser's message without its internal exception tag.
std::string ParserMessage(const std::exception& e) {
  std::string text = e.what();
  if (text.starts_with("[json.exception.")) {
    if (size_t close = text.find("] "); close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

}  // namespace

Status RefuseByteOrderMark(std::string_view text) {
  if (!text.starts_with("\xEF\xBB\xBF")) return {};
  return Fail("parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark");
}

Result<Json> ParseJson(std::string_view text) {
  if (auto bom = RefuseByteOrderMark(text); !bom) return Fail(bom.error());
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Fail(ParserMessage(e));
  }
}

const Json* JsonDecoder::Member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  if (auto exact = object.find(key); exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (EqualIgnoringCase(it.key(), key)) return &*it;
  return nullptr;
}

std::string JsonDecoder::Join(const std::string& path, std::string_view key) {
  if (path.empty()) return std::string(key);
  return path + "." + std::string(key);
}

bool JsonDecoder::Expect(bool condition, const Json& value, std::string_view wanted, const std::string& path) {
  if (condition || Failed()) return condition;
  error_ = (path.empty() ? std::string("document") : path) + ": expected " + std::string(wanted) + ", got " +
           value.type_name();
  return false;
}

void JsonDecoder::Read(const Json& value, std::string& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (Expect(value.is_string(), value, "a string", path)) out = value.get_ref<const std::string&>();
}

void JsonDecoder::Read(const Json& value, bool& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (Expect(value.is_boolean(), value, "true or false", path)) out = value.get<bool>();
}

void JsonDecoder::Read(const Json& value, int64_t& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (!Expect(value.is_number_integer(), value, "an integer", path)) return;
  if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
    error_ = path + ": integer out of range";
    return;
  }
  out = value.get<int64_t>();
}

void JsonDecoder::Read(const Json& value, int32_t& out, const std::string& path) {
  int64_t wide = out;
  Read(value, wide, path);
  if (Failed() || value.is_null()) return;
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
    error_ = path + ": integer out of range";
    return;
  }
  out = static_cast<int32_t>(wide);
}

void JsonDecoder::Read(const Json& value, float& out, const std::string& path) {
  if (Failed() || value.is_null()) return;
  if (!Expect(value.is_number(), value, "a number", path)) return;
  // The parser reads numbers as double; a value whose single-precision
  // rounding overflows is out of range, anything smaller rounds (to 0 or a
  // denormal at the low end).
  double wide = value.get<double>();
  float narrow = static_cast<float>(wide);
  if (std::isinf(narrow)) {
    error_ = path + ": number out of single-precision range";
    return;
  }
  out = narrow;
}

}  // namespace korvo
