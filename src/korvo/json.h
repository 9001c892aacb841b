// Decoding JSON text into plain records as the parser reads it, without a
// document tree: each value goes straight into the field it fills, so memory
// grows with the records, not with the text. Pipeline files and chart
// configurations share these rules:
// - a key matches a field exactly if it can, else without regard to case
//   (of several other spellings, the one that sorts first byte by byte);
//   of equal keys the last one counts; a replaced value is decoded afresh;
// - keys that match no field are ignored at every level, whatever their
//   values hold (numbers beyond double range included);
// - null, or a missing key, leaves the field at its default;
// - types are strict; integer fields take integer literals within their
//   range; float fields round the literal's text once (number.h, as CSV
//   fields are rounded) and refuse what lies beyond single precision;
// - a record of integer keys ("0", "1") fills a map; keys that name one
//   number ("1", "01") each decode alone and the one that sorts last byte by
//   byte counts;
// - a record with keys of any text fills a map from text: keys are taken
//   exactly as written (no case rule), of equal keys the last counts;
// - the text must be exactly one JSON value, white space around it allowed;
//   a byte-order mark is refused.
// Of several violations, a parse error anywhere comes first; otherwise the
// first in field-table order (fields of a record in the order of its table,
// elements of a list in index order, entries of a map in byte order of their
// keys). The message names the place, e.g. "Plots[2].S".
//
// A record type takes part by a function found by argument lookup,
//   std::span<const korvo::JsonField<Record>> JsonFields(const Record*);
// returning its field table, made with korvo::Field<&Record::Member>("Name").
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "korvo/result.h"

namespace korvo {

// One JSON scalar as the decoder hands it to a field.
struct JsonScalar {
  enum class Kind { Null, Boolean, Integer, Unsigned, Float, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;             // Kind::Integer
  uint64_t unsigned_integer = 0;   // Kind::Unsigned
  std::string_view literal;        // numbers: the text as written
  std::string* string = nullptr;   // Kind::String: the value, which may be moved from
};

class JsonContainerReader;

// How values of one C++ type are read from events. Instances are constant
// and shared.
class JsonValueType {
 public:
  explicit constexpr JsonValueType(std::string_view wanted) : wanted_(wanted) {}
  virtual ~JsonValueType() = default;

  // What messages say is expected, e.g. "an integer".
  std::string_view Wanted() const { return wanted_; }

  // Stores a scalar into place (null leaves it). Returns the message of a
  // refusal, without the place ("expected a string, got number"), or "".
  virtual std::string Scalar(void* place, const JsonScalar& value) const;

  // An object or array starts where a value of this type goes: returns the
  // reader of its contents, or null and sets error. elements: how many
  // elements the text gives an array, when it was counted (else 0).
  virtual std::unique_ptr<JsonContainerReader> Open(void* place, bool object, size_t elements,
                                                    std::string& error) const;

 protected:
  std::string Mismatch(std::string_view got) const;

 private:
  std::string_view wanted_;
};

// Reads the members of one object or the elements of one array.
class JsonContainerReader {
 public:
  virtual ~JsonContainerReader() = default;

  // The slot of the next value: where it goes and its type; type null
  // when the value is to be skipped.
  struct Slot {
    const JsonValueType* type = nullptr;
    void* place = nullptr;
  };

  // An object's key; the value that follows is the next one.
  virtual void Key(std::string_view) {}
  virtual Slot Next() = 0;
  // The value of the last Next() was refused with message (place included).
  virtual void Failed(std::string message) = 0;
  // Appends the place of the last Next()'s value to path.
  virtual void AppendPlace(std::string& path) const = 0;
  // The container ends; returns its chosen refusal, or "".
  virtual std::string Close() = 0;
};

// One field of Record: its JSON key, its type and where it lives.
template <class Record>
struct JsonField {
  std::string_view name;
  const JsonValueType* type;
  void* (*member)(Record&);
  void (*reset)(Record&);  // back to the default of a fresh Record
};

// How values of type T are read; defined below for the supported types.
template <class T>
const JsonValueType& JsonTypeOf();

template <auto Member>
struct MemberTraits;
template <class Record, class T, T Record::*Member>
struct MemberTraits<Member> {
  using record = Record;
  using type = T;
};

// The table entry for Record::Member under key name.
template <auto Member>
JsonField<typename MemberTraits<Member>::record> Field(std::string_view name) {
  using Record = typename MemberTraits<Member>::record;
  using T = typename MemberTraits<Member>::type;
  return {name, &JsonTypeOf<T>(), [](Record& r) -> void* { return &(r.*Member); },
          [](Record& r) { r.*Member = Record{}.*Member; }};
}

// Parses text and decodes its one value into place with type. Returns the
// first violation's message (see above), or "".
std::string DecodeJsonEventsInto(std::string_view text, const JsonValueType& type, void* place);

// Parses text and decodes it as one Record. The error names the document
// (what) and the place of the first violation.
template <class Record>
Result<Record> DecodeJsonEvents(std::string_view text, const std::string& what) {
  Record record{};
  std::string error = DecodeJsonEventsInto(text, JsonTypeOf<Record>(), &record);
  if (!error.empty()) return Fail(what + ": " + error);
  return record;
}

// ---- the supported types ------------------------------------------------

namespace json_detail {

// The key rules of one record: which field a key fills, and whether it
// takes the place of the value an earlier key gave that field.
class FieldChoice {
 public:
  struct Match {
    int field;  // -1: the key fills no field
    bool exact;
  };
  explicit FieldChoice(size_t fields) : fields_(fields) {}
  template <class Fields>
  static Match Find(std::string_view key, const Fields& fields);
  // Whether key (matching field as m says) is to be read: an exact key, or
  // a key that sorts no later than every other spelling met, while no
  // exact key was met. Equal keys: the later counts.
  bool Take(Match m, std::string_view key);
  bool WasSet(size_t field) const { return fields_[field].rank != Rank::None; }
  std::string& Error(size_t field) { return fields_[field].error; }
  // The first refusal in table order, or "".
  std::string First();

 private:
  enum class Rank : uint8_t { None, OtherSpelling, Exact };
  struct State {
    Rank rank = Rank::None;
    std::string spelling;  // for Rank::OtherSpelling
    std::string error;
  };
  std::vector<State> fields_;
};

bool EqualKeysIgnoringCase(std::string_view a, std::string_view b);

template <class Fields>
FieldChoice::Match FieldChoice::Find(std::string_view key, const Fields& fields) {
  for (size_t f = 0; f < fields.size(); ++f)
    if (fields[f].name == key) return {int(f), true};
  for (size_t f = 0; f < fields.size(); ++f)
    if (EqualKeysIgnoringCase(fields[f].name, key)) return {int(f), false};
  return {-1, false};
}

template <class Record>
class RecordReader : public JsonContainerReader {
 public:
  RecordReader(Record& out, std::span<const JsonField<Record>> fields)
      : out_(out), fields_(fields), choice_(fields.size()) {}

  void Key(std::string_view key) override {
    current_ = -1;
    FieldChoice::Match match = FieldChoice::Find(key, fields_);
    if (match.field < 0) return;
    const bool replacing = choice_.WasSet(match.field);
    if (!choice_.Take(match, key)) return;
    // A value that replaces an earlier one is decoded afresh.
    if (replacing) fields_[match.field].reset(out_);
    current_ = match.field;
  }
  Slot Next() override {
    if (current_ < 0) return {};
    return {fields_[current_].type, fields_[current_].member(out_)};
  }
  void Failed(std::string message) override {
    if (current_ >= 0) choice_.Error(current_) = std::move(message);
  }
  void AppendPlace(std::string& path) const override {
    if (current_ < 0) return;
    if (!path.empty()) path += '.';
    path += fields_[current_].name;
  }
  std::string Close() override { return choice_.First(); }

 private:
  Record& out_;
  std::span<const JsonField<Record>> fields_;
  FieldChoice choice_;
  int current_ = -1;
};

// Elements go straight into the list, which is made as large as the text's
// count of them at once: growing it step by step would hold up to three
// times its elements while it moves them.
template <class T>
class ListReader : public JsonContainerReader {
 public:
  ListReader(std::vector<T>& out, size_t elements) : out_(out) {
    out_.clear();
    try {
      out_.reserve(elements);
    } catch (const std::bad_alloc&) {
      // A count that the rest of the text belies (a list of numbers where
      // records are due) may ask for more than there is; grow instead.
    }
  }
  Slot Next() override {
    if (!error_.empty()) return {};
    return {&JsonTypeOf<T>(), &out_.emplace_back()};
  }
  void Failed(std::string message) override { error_ = std::move(message); }
  void AppendPlace(std::string& path) const override { path += "[" + std::to_string(out_.size() - 1) + "]"; }
  std::string Close() override { return std::move(error_); }

 private:
  std::vector<T>& out_;
  std::string error_;  // the first element refused; later ones are skipped
};

template <class T>
class ListType : public JsonValueType {
 public:
  constexpr ListType() : JsonValueType("an array") {}
  std::unique_ptr<JsonContainerReader> Open(void* place, bool object, size_t elements,
                                            std::string& error) const override {
    if (object) {
      error = Mismatch("object");
      return nullptr;
    }
    return std::make_unique<ListReader<T>>(*static_cast<std::vector<T>*>(place), elements);
  }
};

template <class Record>
class RecordType : public JsonValueType {
 public:
  constexpr RecordType() : JsonValueType("an object") {}
  std::unique_ptr<JsonContainerReader> Open(void* place, bool object, size_t,
                                            std::string& error) const override {
    if (!object) {
      error = Mismatch("array");
      return nullptr;
    }
    return std::make_unique<RecordReader<Record>>(*static_cast<Record*>(place),
                                                  JsonFields(static_cast<const Record*>(nullptr)));
  }
};

// The slot of a value under a map key that is no whole number: every value
// there is refused.
const JsonValueType& InvalidKeyType();

// Entries are decoded by key as written; at the end they go into the map in
// byte order of their keys, so of keys naming one number the last counts.
template <class T>
class MapReader : public JsonContainerReader {
 public:
  explicit MapReader(std::map<int, T>& out) : out_(out) {}
  void Key(std::string_view key) override {
    current_ = key;
    errors_.erase(current_);
    valid_ = KeyNumber(key).has_value();
    if (valid_) entries_[current_] = T{};
  }
  Slot Next() override {
    if (!valid_) return {&InvalidKeyType(), nullptr};
    return {&JsonTypeOf<T>(), &entries_[current_]};
  }
  void Failed(std::string message) override { errors_[current_] = std::move(message); }
  void AppendPlace(std::string& path) const override {
    if (!path.empty()) path += '.';
    path += current_;
  }
  std::string Close() override {
    if (!errors_.empty()) return std::move(errors_.begin()->second);
    out_.clear();
    for (auto& [key, entry] : entries_) out_[*KeyNumber(key)] = std::move(entry);
    return {};
  }

 private:
  static std::optional<int> KeyNumber(std::string_view key) {
    int number = 0;
    const char* end = key.data() + key.size();
    auto [stop, ec] = std::from_chars(key.data(), end, number);
    if (key.empty() || ec != std::errc() || stop != end) return std::nullopt;
    return number;
  }

  std::map<int, T>& out_;
  std::map<std::string, T> entries_;
  std::map<std::string, std::string> errors_;
  std::string current_;
  bool valid_ = false;
};

template <class T>
class MapType : public JsonValueType {
 public:
  constexpr MapType() : JsonValueType("an object") {}
  std::unique_ptr<JsonContainerReader> Open(void* place, bool object, size_t,
                                            std::string& error) const override {
    if (!object) {
      error = Mismatch("array");
      return nullptr;
    }
    return std::make_unique<MapReader<T>>(*static_cast<std::map<int, T>*>(place));
  }
};

// Entries of a map from text, by key exactly as written; refusals are
// reported in byte order of their keys.
template <class T>
class TextMapReader : public JsonContainerReader {
 public:
  explicit TextMapReader(std::map<std::string, T>& out) : out_(out) { out_.clear(); }
  void Key(std::string_view key) override {
    current_ = key;
    errors_.erase(current_);
    out_[current_] = T{};
  }
  Slot Next() override { return {&JsonTypeOf<T>(), &out_[current_]}; }
  void Failed(std::string message) override { errors_[current_] = std::move(message); }
  void AppendPlace(std::string& path) const override {
    if (!path.empty()) path += '.';
    path += current_;
  }
  std::string Close() override { return errors_.empty() ? std::string() : std::move(errors_.begin()->second); }

 private:
  std::map<std::string, T>& out_;
  std::map<std::string, std::string> errors_;
  std::string current_;
};

template <class T>
class TextMapType : public JsonValueType {
 public:
  constexpr TextMapType() : JsonValueType("an object") {}
  std::unique_ptr<JsonContainerReader> Open(void* place, bool object, size_t,
                                            std::string& error) const override {
    if (!object) {
      error = Mismatch("array");
      return nullptr;
    }
    return std::make_unique<TextMapReader<T>>(*static_cast<std::map<std::string, T>*>(place));
  }
};

template <class T>
concept HasJsonFields = requires(const T* r) { JsonFields(r); };

template <class T>
struct IsIntMap : std::false_type {};
template <class T>
struct IsIntMap<std::map<int, T>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

}  // namespace json_detail

template <>
const JsonValueType& JsonTypeOf<std::string>();
template <>
const JsonValueType& JsonTypeOf<bool>();
template <>
const JsonValueType& JsonTypeOf<int64_t>();
template <>
const JsonValueType& JsonTypeOf<int32_t>();
template <>
const JsonValueType& JsonTypeOf<float>();

template <class T>
const JsonValueType& JsonTypeOf() {
  if constexpr (json_detail::HasJsonFields<T>) {
    static const json_detail::RecordType<T> type;
    return type;
  } else if constexpr (json_detail::IsIntMap<T>::value) {
    static const json_detail::MapType<typename T::mapped_type> type;
    return type;
  } else if constexpr (json_detail::IsTextMap<T>::value) {
    static const json_detail::TextMapType<typename T::mapped_type> type;
    return type;
  } else {
    static const json_detail::ListType<typename T::value_type> type;
    static_assert(std::is_same_v<T, std::vector<typename T::value_type>>, "no JSON reading for this type");
    return type;
  }
}

}  // namespace korvo
