// The number grammar of CSV fields, as a table of fields and what they read as.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include "graph/data/numparse.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMinDenormal = std::numeric_limits<float>::denorm_min();
constexpr float kMax = std::numeric_limits<float>::max();

struct Case {
  const char* text;
  float value;  // expected bit for bit (so -0 differs from 0)
};

// Fields the grammar accepts, with the correctly rounded single value.
const Case kAccepted[] = {
    {"0", 0.0f},
    {"-0", -0.0f},
    {"+2.5", 2.5f},
    {"-7", -7.0f},
    {"1.", 1.0f},
    {".5", 0.5f},
    {"-.25", -0.25f},
    {"1e+5", 1e5f},
    {"1E-5", 1e-5f},
    {"2e0", 2.0f},
    {"1234.5678", 1234.5678f},
    {"0.1", 0.1f},
    {"16777217", 16777216.0f},  // ties to even at 2^24 + 1
    {"1_000", 1000.0f},
    {"1_2.3_4e1_0", 12.34e10f},
    {"1E-5_0", 0.0f},  // 1e-50: far below the smallest denormal
    {"0x1p-2", 0.25f},
    {"0X1P+3", 8.0f},
    {"-0x1.8p1", -3.0f},
    {"0x.8p1", 1.0f},
    {"0x1.p0", 1.0f},
    {"0xA_Bp0", 171.0f},
    {"0x1p1_0", 1024.0f},
    {"3.4028235e38", kMax},      // rounds down to the largest float
    {"0x1.fffffep127", kMax},
    {"1e-45", kMinDenormal},
    {"8e-46", kMinDenormal},      // above half the smallest denormal
    {"7e-46", 0.0f},              // below half: rounds to zero
    {"-7e-46", -0.0f},            // and keeps its sign
    {"1e-400", 0.0f},
    {"-0.000001e-99999999999999999999", -0.0f},
    {"0x1p-149", kMinDenormal},
    {"0x1p-150", 0.0f},           // exactly half: ties to even, zero
    {"0x1.8p-150", kMinDenormal},
    {"-0x1p-200", -0.0f},
    {"1.17549435e-38", std::numeric_limits<float>::min()},
    {"0e999999", 0.0f},
    {"inf", kInf},
    {"-Inf", -kInf},
    {"+INFINITY", kInf},
    {"iNfInItY", kInf},
};

// Fields the grammar refuses, and finite values beyond single precision.
const char* const kRefused[] = {
    "",  " 2", "2 ", "\"2\"", "1,000", "1.5.3", "1e", "1e+", "e5", ".", "+", "-", "+.e1",
    "1__0", "_1", "1_", "1_.5", "1._5", "1e_5", "_", "0x_1p0", "0x1p", "0x1", "0x", "0xp0", "0x.p0",
    "0x1.8", "0xgp0", "0x1p0x", "1p0", "0x1e5",
    "1e39", "-1e39", "3.4028236e38", "0x1p128", "0x1.ffffffp127", "1e99999999999999999999",
    "-nan", "+nan", "nan(123)", "infinit", "infinityy", "in", "NaN1", "--1", "+-1", "1-", "１",
    "1\r", "\t1", "0b101", "1d", "1f",
};

TEST(ParseNumber, AcceptsTheGrammarAndRoundsToSingle) {
  for (const auto& c : kAccepted) {
    auto value = graph::ParseNumber(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(c.value))
        << c.text << " read as " << *value << ", want " << c.value;
  }
}

TEST(ParseNumber, RefusesEverythingElse) {
  for (const char* text : kRefused) EXPECT_FALSE(graph::ParseNumber(text).has_value()) << '"' << text << '"';
}

TEST(ParseNumber, NanOnlyWithoutSignInAnyCase) {
  for (const char* text : {"nan", "NaN", "NAN"}) {
    auto value = graph::ParseNumber(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
}

// Long digit strings still round correctly (no truncation of the mantissa).
TEST(ParseNumber, LongMantissasRoundCorrectly) {
  // 2^24 + 1 + a tiny bit: just above the tie, so it rounds up.
  EXPECT_EQ(graph::ParseNumber("16777217." + std::string(200, '0') + "1"), 16777218.0f);
  EXPECT_EQ(graph::ParseNumber("0." + std::string(300, '0') + "1e301"), 1.0f);
}

// Beyond single precision, whether a field is too large (refused) or too
// small (read as a signed zero) depends on the digits and the exponent
// together: many zeros after the point with a positive exponent still
// underflow, many integer digits with a negative exponent still overflow.
TEST(ParseNumber, OutOfRangeIsJudgedByDigitsAndExponentTogether) {
  const std::string zeros(50, '0');
  struct Small {
    std::string text;
    float value;  // expected bit for bit
  };
  const Small small[] = {
      {"0." + zeros + "1e5", 0.0f},                   // 1e-46
      {"-0." + zeros + "1e+5", -0.0f},
      {"0x0." + std::string(40, '0') + "1p5", 0.0f},  // 16^-41 * 2^5 = 2^-159
  };
  for (const Small& c : small) {
    auto value = graph::ParseNumber(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(c.value)) << c.text;
  }
  // 1e45, -1e45 and 16^50 / 2^5 are all beyond the largest float.
  for (const std::string& text : {"1" + zeros + "e-5", "-1" + zeros + ".5e-5", "0x1" + zeros + "p-5"})
    EXPECT_FALSE(graph::ParseNumber(text).has_value()) << text;
}

// The converter must agree bit for bit with a correctly rounding reference
// (from_chars) on every field the grammar shares with it. Random decimals of
// all lengths and exponents, and decimals next to the halfway points between
// two floats, where rounding through double can go wrong.
void ExpectSameAsReference(const std::string& text) {
  float want = 0;
  auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), want);
  ASSERT_EQ(stop, text.data() + text.size()) << text;
  auto got = graph::ParseNumber(text);
  if (ec == std::errc::result_out_of_range) return;  // covered by the table above
  ASSERT_TRUE(got.has_value()) << text;
  ASSERT_EQ(std::bit_cast<uint32_t>(*got), std::bit_cast<uint32_t>(want)) << text;
}

TEST(ParseNumber, AgreesWithCorrectRoundingOnRandomDecimals) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 300000; ++i) {
    int digits = 1 + random() % 22;
    std::string text = random() % 2 ? "-" : "";
    int point = random() % (digits + 1);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
    ExpectSameAsReference(text);
  }
}

TEST(ParseNumber, AgreesWithCorrectRoundingNextToHalfwayPoints) {
  std::mt19937 random(11);
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    float f = std::bit_cast<float>(static_cast<uint32_t>(random() % 0x7F000000u) + 0x00800000u);
    double halfway = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, kInf))) / 2;
    for (int precision : {9, 15, 16, 17}) {
      std::snprintf(text, sizeof text, "%.*g", precision, halfway);
      ExpectSameAsReference(text);
    }
  }
}

// Inside a line: the field ends at the first comma, good or bad.
TEST(ParseField, StopsAtTheCommaAndReportsTheFieldEnd) {
  struct FieldCase {
    const char* line;
    size_t end;
    bool ok;
    float value;
  } cases[] = {
      {"12,5", 2, true, 12.0f},  {"x1,5", 2, false, 0.0f}, {"1e,5", 2, false, 0.0f},
      {",5", 0, false, 0.0f},    {"1_,2", 2, false, 0.0f}, {"infx,1", 4, false, 0.0f},
      {"-inf,1", 4, true, -kInf}, {"3", 1, true, 3.0f},    {"0x1p0,", 5, true, 1.0f},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    auto field = graph::ParseField(line.data(), line.data() + line.size());
    EXPECT_EQ(static_cast<size_t>(field.end - line.data()), c.end) << c.line;
    EXPECT_EQ(field.ok, c.ok) << c.line;
    EXPECT_EQ(field.value, c.value) << c.line;
  }
}

}  // namespace
