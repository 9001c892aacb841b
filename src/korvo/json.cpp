// The JSON decoder: the parser's events fill records as they come.
#include "korvo/json.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "korvo/number.h"

namespace korvo {

using Json = nlohmann::json;

std::string JsonValueType::Mismatch(std::string_view got) const {
  return "expected " + std::string(wanted_) + ", got " + std::string(got);
}

namespace {

std::string_view KindName(JsonScalar::Kind kind) {
  switch (kind) {
    case JsonScalar::Kind::Null: return "null";
    case JsonScalar::Kind::Boolean: return "boolean";
    case JsonScalar::Kind::String: return "string";
    default: return "number";
  }
}

}  // namespace

std::string JsonValueType::Scalar(void*, const JsonScalar& value) const {
  if (value.kind == JsonScalar::Kind::Null) return {};
  return Mismatch(KindName(value.kind));
}

std::unique_ptr<JsonContainerReader> JsonValueType::Open(void*, bool object, size_t, std::string& error) const {
  error = Mismatch(object ? "object" : "array");
  return nullptr;
}

namespace json_detail {

bool EqualKeysIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

bool FieldChoice::Take(Match m, std::string_view key) {
  State& state = fields_[m.field];
  if (m.exact) {
    state.rank = Rank::Exact;
  } else {
    if (state.rank == Rank::Exact) return false;
    if (state.rank == Rank::OtherSpelling && key > std::string_view(state.spelling)) return false;
    state.rank = Rank::OtherSpelling;
    state.spelling = key;
  }
  state.error.clear();
  return true;
}

namespace {

class InvalidKey : public JsonValueType {
 public:
  constexpr InvalidKey() : JsonValueType("") {}
  std::string Scalar(void*, const JsonScalar&) const override { return "key must be a whole number"; }
  std::unique_ptr<JsonContainerReader> Open(void*, bool, size_t, std::string& error) const override {
    error = "key must be a whole number";
    return nullptr;
  }
};

}  // namespace

const JsonValueType& InvalidKeyType() {
  static const InvalidKey type;
  return type;
}

std::string FieldChoice::First() {
  for (State& state : fields_)
    if (!state.error.empty()) return std::move(state.error);
  return {};
}

}  // namespace json_detail

// ---- scalar types ---------------------------------------------------------

namespace {

class StringType : public JsonValueType {
 public:
  constexpr StringType() : JsonValueType("a string") {}
  std::string Scalar(void* place, const JsonScalar& value) const override {
    if (value.kind != JsonScalar::Kind::String) return JsonValueType::Scalar(place, value);
    *static_cast<std::string*>(place) = std::move(*value.string);
    return {};
  }
};

class BoolType : public JsonValueType {
 public:
  constexpr BoolType() : JsonValueType("true or false") {}
  std::string Scalar(void* place, const JsonScalar& value) const override {
    if (value.kind != JsonScalar::Kind::Boolean) return JsonValueType::Scalar(place, value);
    *static_cast<bool*>(place) = value.boolean;
    return {};
  }
};

// Integer literals only; one beyond 64 bits comes as a float and is refused
// as a number, as is any fraction or exponent.
template <class Int>
class IntegerType : public JsonValueType {
 public:
  constexpr IntegerType() : JsonValueType("an integer") {}
  std::string Scalar(void* place, const JsonScalar& value) const override {
    int64_t wide;
    if (value.kind == JsonScalar::Kind::Integer) {
      wide = value.integer;
    } else if (value.kind == JsonScalar::Kind::Unsigned) {
      if (value.unsigned_integer > uint64_t(std::numeric_limits<int64_t>::max())) return "integer out of range";
      wide = int64_t(value.unsigned_integer);
    } else {
      return JsonValueType::Scalar(place, value);
    }
    if (wide < std::numeric_limits<Int>::min() || wide > std::numeric_limits<Int>::max())
      return "integer out of range";
    *static_cast<Int*>(place) = static_cast<Int>(wide);
    return {};
  }
};

// Any number, rounded once from its text.
class FloatType : public JsonValueType {
 public:
  constexpr FloatType() : JsonValueType("a number") {}
  std::string Scalar(void* place, const JsonScalar& value) const override {
    if (value.kind != JsonScalar::Kind::Integer && value.kind != JsonScalar::Kind::Unsigned &&
        value.kind != JsonScalar::Kind::Float)
      return JsonValueType::Scalar(place, value);
    std::optional<float> number = FloatFromJsonLiteral(value.literal);
    if (!number) return "number out of single-precision range";
    *static_cast<float*>(place) = *number;
    return {};
  }
};

}  // namespace

template <>
const JsonValueType& JsonTypeOf<std::string>() {
  static const StringType type;
  return type;
}
template <>
const JsonValueType& JsonTypeOf<bool>() {
  static const BoolType type;
  return type;
}
template <>
const JsonValueType& JsonTypeOf<int64_t>() {
  static const IntegerType<int64_t> type;
  return type;
}
template <>
const JsonValueType& JsonTypeOf<int32_t>() {
  static const IntegerType<int32_t> type;
  return type;
}
template <>
const JsonValueType& JsonTypeOf<float>() {
  static const FloatType type;
  return type;
}

// ---- number literals --------------------------------------------------------

namespace {

// Hands the text to the parser's lexer character by character and notes
// every number literal on the way, so that each number event can be given
// the literal's text as written. The lexer refuses a literal beyond double
// range before any event could say whether it matters; such a literal is
// handed over as one of the same length, starting with the same character,
// that reads as 0 (positions in messages stay those of the text), and the
// events still get the literal as written.
class LiteralScanner {
 public:
  struct Literal {
    size_t offset, length;
    bool replaced;
  };

  explicit LiteralScanner(std::string_view text) : text_(text) {}

  // The character the lexer reads at position, which it reads once each,
  // in order.
  char At(size_t position) {
    if (position >= scanned_) Advance(position);
    if (position >= window_ && position < window_ + replacement_.size()) return replacement_[position - window_];
    return text_[position];
  }

  size_t size() const { return text_.size(); }

  // The literal of the next number event.
  std::string_view TakeLiteral() {
    if (literals_.empty()) return {};
    Literal literal = literals_.front();
    literals_.pop_front();
    return text_.substr(literal.offset, literal.length);
  }

  // A parse error's message, which quotes what the lexer read since the
  // start of the last string or number before position, with a replaced
  // literal there put back as written.
  std::string Restore(std::string message, size_t position) const {
    const size_t start = tokenStarts_[1] < position ? tokenStarts_[1] : tokenStarts_[0];
    if (!lastReplaced_ || start != lastReplaced_->offset) return message;
    const std::string replacement = Replacement(*lastReplaced_);
    if (size_t at = message.rfind(replacement); at != std::string::npos)
      message.replace(at, replacement.size(), text_.substr(lastReplaced_->offset, lastReplaced_->length));
    return message;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  void Advance(size_t position) {
    scanned_ = position + 1;
    const char c = text_[position];
    if (position < literalEnd_) return;
    if (inString_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        inString_ = false;
    } else if (c == '"') {
      inString_ = true;
      TokenStart(position);
    } else if (c == '-' || IsDigit(c)) {
      TokenStart(position);
      ScanNumber(position);
    }
  }

  // The lexer starts its quoted text afresh at each string and number.
  void TokenStart(size_t position) {
    tokenStarts_[0] = tokenStarts_[1];
    tokenStarts_[1] = position;
  }

  // The literal at start by the JSON number grammar, as the lexer takes it.
  void ScanNumber(size_t start) {
    size_t i = start, n = text_.size();
    bool valid = true;
    long digits = 0;  // of the integer part
    long exponent = 0;
    if (text_[i] == '-') ++i;
    if (i < n && text_[i] == '0') {
      ++i, digits = 1;
    } else if (i < n && IsDigit(text_[i])) {
      while (i < n && IsDigit(text_[i])) ++i, ++digits;
    } else {
      valid = false;
    }
    if (valid && i < n && text_[i] == '.') {
      ++i;
      valid = i < n && IsDigit(text_[i]);
      while (i < n && IsDigit(text_[i])) ++i;
    }
    if (valid && i < n && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      bool negative = false;
      if (i < n && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
      valid = i < n && IsDigit(text_[i]);
      for (; i < n && IsDigit(text_[i]); ++i) exponent = std::min(exponent * 10 + (text_[i] - '0'), 1'000'000'000L);
      if (negative) exponent = -exponent;
    }
    literalEnd_ = i;
    Literal literal{start, i - start, valid && Overflows(start, i, digits + exponent)};
    if (literal.replaced) {
      window_ = start;
      replacement_ = Replacement(literal);
      lastReplaced_ = literal;
    }
    literals_.push_back(literal);
  }

  // Whether the lexer's double conversion of the literal overflows. Its
  // magnitude is below 10^magnitude, so only a large one needs converting.
  bool Overflows(size_t start, size_t end, long magnitude) const {
    if (magnitude <= std::numeric_limits<double>::max_exponent10) return false;
    double value = 0;
    const char* first = text_.data() + start;
    if (*first == '-') ++first;
    auto [stop, ec] = std::from_chars(first, text_.data() + end, value);
    return ec == std::errc::result_out_of_range;
  }

  std::string Replacement(const Literal& literal) const {
    const char first = text_[literal.offset];
    std::string replacement(1, first);
    replacement += first == '-' ? "0e" : "e";
    replacement.resize(literal.length, '0');
    return replacement;
  }

  std::string_view text_;
  size_t scanned_ = 0;     // positions below have been seen
  size_t literalEnd_ = 0;  // end of the last number literal
  bool inString_ = false, escaped_ = false;
  std::deque<Literal> literals_;  // seen, their events not yet come
  size_t tokenStarts_[2] = {0, 0};  // the last two string or number starts, latest second
  std::optional<Literal> lastReplaced_;
  size_t window_ = std::string_view::npos;  // where the replaced literal starts
  std::string replacement_;
};

// The text as the lexer reads it, through the scanner.
class ScannedChar {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ScannedChar(LiteralScanner* scanner, size_t position) : scanner_(scanner), position_(position) {}
  char operator*() const { return scanner_->At(position_); }
  ScannedChar& operator++() {
    ++position_;
    return *this;
  }
  ScannedChar operator++(int) {
    ScannedChar before = *this;
    ++position_;
    return before;
  }
  bool operator==(const ScannedChar& other) const { return position_ == other.position_; }

 private:
  LiteralScanner* scanner_;
  size_t position_;
};

// ---- list sizes -------------------------------------------------------------------

// How many elements a long array of the text holds; arrays are numbered in
// the order they open.
struct ArrayCount {
  size_t ordinal, elements;
};

// The element counts of the arrays of at least kCountedElements elements
// whose nesting depth is at most kCountedDepth (lists of records lie
// shallow; deeper arrays are skipped or short), in the order they open. A
// quick pass over the bytes, so that each list can be made at its size
// before it is decoded.
std::vector<ArrayCount> CountLongArrays(std::string_view text) {
  constexpr size_t kCountedElements = 64, kCountedDepth = 8;
  struct Level {
    size_t ordinal = 0, commas = 0;
    bool array = false, any = false;
  };
  std::vector<Level> levels;  // the open arrays and objects down to kCountedDepth
  size_t depth = 0, arrays = 0;
  std::vector<ArrayCount> counts;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const bool tracked = depth > 0 && depth <= kCountedDepth;
    if (c == ']' || c == '}') {
      if (tracked) {
        const Level level = levels.back();
        levels.pop_back();
        if (level.array && level.any && level.commas + 1 >= kCountedElements)
          counts.push_back({level.ordinal, level.commas + 1});
      }
      if (depth > 0) --depth;
      continue;
    }
    if (tracked) {
      if (c == ',')
        ++levels.back().commas;
      else
        levels.back().any = true;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth <= kCountedDepth) levels.push_back({arrays, 0, c == '[', false});
      if (c == '[') ++arrays;
    }
  }
  std::sort(counts.begin(), counts.end(), [](const ArrayCount& a, const ArrayCount& b) { return a.ordinal < b.ordinal; });
  return counts;
}

// ---- the events -------------------------------------------------------------------

// The root: one value of the given type into place.
class DocumentReader : public JsonContainerReader {
 public:
  DocumentReader(const JsonValueType& type, void* place) : type_(type), place_(place) {}
  Slot Next() override { return {&type_, place_}; }
  void Failed(std::string message) override { error_ = std::move(message); }
  void AppendPlace(std::string&) const override {}
  std::string Close() override { return std::move(error_); }

 private:
  const JsonValueType& type_;
  void* place_;
  std::string error_;
};

class EventDecoder : public nlohmann::json_sax<Json> {
 public:
  EventDecoder(LiteralScanner& scanner, std::vector<ArrayCount> counts, const JsonValueType& type, void* place)
      : scanner_(scanner), counts_(std::move(counts)), document_(type, place) {
    stack_.push_back(&document_);
  }

  // The first violation, parse errors first; "" when there is none.
  std::string Result() { return parseError_.empty() ? document_.Close() : parseError_; }

  bool null() override { return Value({}); }
  bool boolean(bool value) override {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::Boolean;
    scalar.boolean = value;
    return Value(scalar);
  }
  bool number_integer(number_integer_t value) override {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::Integer;
    scalar.integer = value;
    scalar.literal = scanner_.TakeLiteral();
    return Value(scalar);
  }
  bool number_unsigned(number_unsigned_t value) override {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::Unsigned;
    scalar.unsigned_integer = value;
    scalar.literal = scanner_.TakeLiteral();
    return Value(scalar);
  }
  bool number_float(number_float_t, const string_t&) override {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::Float;
    scalar.literal = scanner_.TakeLiteral();
    return Value(scalar);
  }
  bool string(string_t& value) override {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::String;
    scalar.string = &value;
    return Value(scalar);
  }
  bool binary(binary_t&) override { return true; }  // JSON text has none
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& key) override {
    if (skipDepth_ == 0) stack_.back()->Key(key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    parseError_ = scanner_.Restore(ParserMessage(e.what()), position);
    return false;
  }

 private:
  static std::string ParserMessage(std::string text) {
    if (text.starts_with("[json.exception.")) {
      if (size_t close = text.find("] "); close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
  }

  std::string Place() const {
    std::string path;
    for (const JsonContainerReader* reader : stack_) reader->AppendPlace(path);
    return path.empty() ? "document" : path;
  }

  void Refuse(std::string message) { stack_.back()->Failed(Place() + ": " + message); }

  bool Value(const JsonScalar& scalar) {
    if (skipDepth_ > 0) return true;
    JsonContainerReader::Slot slot = stack_.back()->Next();
    if (slot.type == nullptr) return true;
    if (std::string refusal = slot.type->Scalar(slot.place, scalar); !refusal.empty())
      Refuse(std::move(refusal));
    return true;
  }

  // The counted elements of the array that opens now, as the arrays open in
  // the order the counts were made in; 0 when not counted.
  size_t CountedElements() {
    const size_t ordinal = arrays_++;
    while (nextCount_ < counts_.size() && counts_[nextCount_].ordinal < ordinal) ++nextCount_;
    if (nextCount_ < counts_.size() && counts_[nextCount_].ordinal == ordinal) return counts_[nextCount_].elements;
    return 0;
  }

  bool Open(bool object) {
    const size_t elements = object ? 0 : CountedElements();
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return true;
    }
    JsonContainerReader::Slot slot = stack_.back()->Next();
    if (slot.type == nullptr) {
      skipDepth_ = 1;
      return true;
    }
    std::string refusal;
    std::unique_ptr<JsonContainerReader> reader = slot.type->Open(slot.place, object, elements, refusal);
    if (!reader) {
      Refuse(std::move(refusal));
      skipDepth_ = 1;
      return true;
    }
    stack_.push_back(reader.get());
    owned_.push_back(std::move(reader));
    return true;
  }

  bool Close() {
    if (skipDepth_ > 0) {
      --skipDepth_;
      return true;
    }
    std::string refusal = stack_.back()->Close();
    stack_.pop_back();
    owned_.pop_back();
    if (!refusal.empty()) stack_.back()->Failed(std::move(refusal));
    return true;
  }

  LiteralScanner& scanner_;
  std::vector<ArrayCount> counts_;
  size_t arrays_ = 0, nextCount_ = 0;  // arrays opened; the first count not yet passed
  DocumentReader document_;
  std::vector<JsonContainerReader*> stack_;  // document_ first
  std::vector<std::unique_ptr<JsonContainerReader>> owned_;
  size_t skipDepth_ = 0;  // levels of a value being skipped
  std::string parseError_;
};

}  // namespace

std::string DecodeJsonEventsInto(std::string_view text, const JsonValueType& type, void* place) {
  // The parser would skip a byte-order mark, which is no white space.
  if (text.starts_with("\xEF\xBB\xBF"))
    return "parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark";
  LiteralScanner scanner(text);
  EventDecoder decoder(scanner, CountLongArrays(text), type, place);
  Json::sax_parse(ScannedChar(&scanner, 0), ScannedChar(&scanner, scanner.size()), &decoder);
  return decoder.Result();
}

}  // namespace korvo
