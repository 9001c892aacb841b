// The shared JSON key rules and strict types, on a small record family.
#include <gtest/gtest.h>

#include "korvo/json.h"

namespace {

struct Inner {
  std::string Name;
  float Value = 0;
};

// One field for each kind of value under test: string, 64-bit and 32-bit integer, bool, list of
// strings, list of records, and a map whose int keys are written as strings in JSON.
struct Outer {
  std::string Filename;
  int64_t SkipRows = 0;
  int32_t Index = 0;
  bool Cullface = false;
  std::vector<std::string> ColumnNames;
  std::vector<Inner> Inners;
  std::map<int, Inner> Units;
};

using korvo::Field;

// The unnamed pointer is never read; its type alone picks the overload for a record. The table is
// static because the returned span only refers to it and would dangle over a local array.
std::span<const korvo::JsonField<Inner>> JsonFields(const Inner*) {
  static const korvo::JsonField<Inner> fields[] = {Field<&Inner::Name>("Name"), Field<&Inner::Value>("Value")};
  return fields;
}

std::span<const korvo::JsonField<Outer>> JsonFields(const Outer*) {
  static const korvo::JsonField<Outer> fields[] = {
      Field<&Outer::Filename>("Filename"),       Field<&Outer::SkipRows>("SkipRows"), Field<&Outer::Index>("Index"),
      Field<&Outer::Cullface>("Cullface"),       Field<&Outer::ColumnNames>("ColumnNames"),
      Field<&Outer::Inners>("Inners"),           Field<&Outer::Units>("Units"),
  };
  return fields;
}

// The fixed name is what the expected errors below begin with: "test.json: ".
korvo::Result<Outer> Decode(std::string_view text) { return korvo::DecodeJsonEvents<Outer>(text, "test.json"); }

TEST(JsonDecoder, FillsFieldsAtEveryLevel) {
  auto r = Decode(R"({"Filename": "a.csv", "SkipRows": 2, "Index": -1, "Cullface": true,
                      "ColumnNames": ["a", "", "c"], "Inners": [{"Name": "k", "Value": 1.5}],
                      "Units": {"0": {"Name": "u"}, "12": null}})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->Filename, "a.csv");
  EXPECT_EQ(r->SkipRows, 2);
  EXPECT_EQ(r->Index, -1);
  EXPECT_TRUE(r->Cullface);
  EXPECT_EQ(r->ColumnNames, (std::vector<std::string>{"a", "", "c"}));
  ASSERT_EQ(r->Inners.size(), 1u);
  EXPECT_EQ(r->Inners[0].Name, "k");
  EXPECT_EQ(r->Inners[0].Value, 1.5f);
  // The null under "12" still makes an entry, with default fields. The size is checked before the
  // lookups because operator[] on a map adds a missing key, which would hide its absence.
  ASSERT_EQ(r->Units.size(), 2u);
  EXPECT_EQ(r->Units[0].Name, "u");
  EXPECT_EQ(r->Units[12].Name, "");
}

TEST(JsonDecoder, KeysMatchExactlyFirstThenIgnoringCase) {
  auto r = Decode(R"({"filename": "lower", "SKIPROWS": 3, "inners": [{"name": "n", "VALUE": 2}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->Filename, "lower");
  EXPECT_EQ(r->SkipRows, 3);
  EXPECT_EQ(r->Inners.at(0).Name, "n");
  EXPECT_EQ(r->Inners.at(0).Value, 2.0f);

  // The exact key comes after the other spelling in some of these and
  // before it in others, both in the file and in byte order.
  struct Both {
    const char* text;
    std::string filename;
    int64_t skiprows;
  };
  // Capitals sort before small letters, so "FILENAME" < "Filename" < "filename". The first case
  // has the exact key last in the file but first in byte order, the second the other way round,
  // and in the fourth it sorts between the two others. A decoder that let the first or the last
  // key win would fail at least one of them.
  const Both cases[] = {
      {R"({"filename": "case-folded", "Filename": "exact"})", "exact", 0},
      {R"({"Filename": "exact", "FILENAME": "case-folded"})", "exact", 0},
      {R"({"SKIPROWS": 1, "SkipRows": 2})", "", 2},
      {R"({"SkipRows": 2, "skipRows": 1, "SKIPROWS": 3})", "", 2},
  };
  for (const Both& c : cases) {
    auto both = Decode(c.text);
    ASSERT_TRUE(both.has_value()) << c.text << ": " << both.error().text;
    EXPECT_EQ(both->Filename, c.filename) << c.text;
    EXPECT_EQ(both->SkipRows, c.skiprows) << c.text;
  }
}

// The 32-bit integer fields take exactly the range of int32_t.
TEST(JsonDecoder, Int32FieldsTakeTheirWholeRange) {
  // The values are held in 64 bits so that the comparison with the decoded field is made without
  // narrowing.
  for (int64_t index : {int64_t{-2147483648}, int64_t{-2147483647}, int64_t{2147483647}}) {
    auto r = Decode(R"({"Index": )" + std::to_string(index) + "}");
    ASSERT_TRUE(r.has_value()) << index << ": " << r.error().text;
    EXPECT_EQ(r->Index, index);
  }
  // One step past either end. Cut to 32 bits these would turn into 2147483647 and -2147483648,
  // plausible values, so an error is required instead.
  for (const char* text : {R"({"Index": -2147483649})", R"({"Index": 2147483648})"}) {
    auto r = Decode(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_NE(r.error().text.find("Index: integer out of range"), std::string::npos) << r.error().text;
  }
}

TEST(JsonDecoder, NullMissingAndUnknownKeysLeaveDefaults) {
  // A null document counts as an empty one. The unknown "Colour" holds nested values, so the
  // decoder has to pass over the whole array and still find the keys after it.
  for (const char* text : {"{}", "null", R"({"Filename": null, "Colour": [1, {"x": 2}], "Inners": null})"}) {
    auto r = Decode(text);
    ASSERT_TRUE(r.has_value()) << text << ": " << r.error().text;
    EXPECT_EQ(r->Filename, "") << text;
    EXPECT_EQ(r->SkipRows, 0) << text;
    EXPECT_TRUE(r->Inners.empty()) << text;
  }
}

TEST(JsonDecoder, RefusesWhatDoesNotFitItsField) {
  // The number's spelling matters as well as its value: 1e2 is a whole number but is refused for
  // an integer field. 9223372036854775808 is one above the largest int64_t, and 1e39 lies above
  // the largest float, about 3.4e38. Nested errors carry the path with the array index or map key.
  // Column 19 is the second "{", counted from 1, where a complete document is followed by more
  // text.
  struct Case {
    const char* text;
    const char* message;  // expected part of the error
  } cases[] = {
      {R"({"SkipRows": 1.5})", "test.json: SkipRows: expected an integer, got number"},
      {R"({"SkipRows": 1e2})", "SkipRows: expected an integer"},
      {R"({"SkipRows": 9223372036854775808})", "SkipRows: integer out of range"},
      {R"({"SkipRows": "2"})", "SkipRows: expected an integer, got string"},
      {R"({"Index": 2147483648})", "Index: integer out of range"},
      {R"({"Inners": [{"Value": 1e39}]})", "Inners[0].Value: number out of single-precision range"},
      {R"({"Inners": [{"Value": "1"}]})", "Inners[0].Value: expected a number, got string"},
      {R"({"Filename": 3})", "Filename: expected a string, got number"},
      {R"({"Cullface": 1})", "Cullface: expected true or false, got number"},
      {R"({"ColumnNames": "a"})", "ColumnNames: expected an array, got string"},
      {R"({"Inners": [3]})", "Inners[0]: expected an object, got number"},
      {R"({"Units": {"x": {}}})", "Units.x: key must be a whole number"},
      {R"([])", "test.json: document: expected an object, got array"},
      {R"({"Filename": "a"} {})", "test.json: parse error at line 1, column 19"},
      {R"({"Filename": )", "test.json: parse error"},
      {"", "test.json: parse error"},
  };
  for (const auto& c : cases) {
    auto r = Decode(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    // Only a part is compared, so a case can leave out the file name or the parser's own wording.
    EXPECT_NE(r.error().text.find(c.message), std::string::npos) << c.text << " gave: " << r.error().text;
  }
}

TEST(JsonDecoder, FloatFieldsTakeTheSinglePrecisionRange) {
  auto r = Decode(R"({"Inners": [{"Value": 3.4028234e38}, {"Value": 1e-50}, {"Value": -7}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  // 3.4028234e38 is slightly below the largest float but nearer to it than to the next one down,
  // so it rounds to it.
  EXPECT_EQ(r->Inners[0].Value, std::numeric_limits<float>::max());
  // Too small is no error, unlike too large: 1e-50 is below the smallest positive float and
  // becomes 0.
  EXPECT_EQ(r->Inners[1].Value, 0.0f);
  EXPECT_EQ(r->Inners[2].Value, -7.0f);
}

// Keys that name one unit decode each into a value of its own; the one that
// sorts last ("1" after "01") replaces the other whole, so a field only the
// other one sets stays at its default.
TEST(JsonDecoder, UnitKeysNamingOneUnitDoNotMergeFields) {
  // "1" stands before "01" in the text, so a decoder that went by file order would keep the 2.5
  // and lose the name.
  auto r = Decode(R"({"Units": {"1": {"Name": "one"}, "01": {"Value": 2.5}, "2": {"Value": -4}}})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_EQ(r->Units.size(), 2u);
  EXPECT_EQ(r->Units[1].Name, "one");
  // 2.5 here would mean that the value from "01" had leaked into the entry that replaced it.
  EXPECT_EQ(r->Units[1].Value, 0.0f);
  EXPECT_EQ(r->Units[2].Value, -4.0f);
}

// A byte-order mark is no white space: it is refused where the parser alone
// would skip it.
TEST(JsonDecoder, ByteOrderMarkIsRefused) {
  // A hex escape runs on over every hex digit after it. The "{" ends it here and the "." does
  // below; a letter from a to f in that place would be taken into the last byte.
  auto r = Decode("\xEF\xBB\xBF{\"SkipRows\": 4}");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text,
            "test.json: parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark");
  // Inside a string the same three bytes are ordinary content and are kept, so the refusal must
  // look only at the start of the document.
  auto inside = Decode("{\"Filename\": \"\xEF\xBB\xBF.csv\"}");
  ASSERT_TRUE(inside.has_value()) << inside.error().text;
  EXPECT_EQ(inside->Filename, "\xEF\xBB\xBF.csv");
}

TEST(JsonDecoder, WhiteSpaceAroundTheValueIsAllowed) {
  // Covers the four characters JSON counts as white space: space, line feed, tab and carriage
  // return. Text after the value is an error only if it is something else.
  auto r = Decode(" \n\t{\"SkipRows\": 4}\r\n ");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->SkipRows, 4);
}

}  // namespace
