// Fuzz target: the CSV number parser on arbitrary bytes. Checks that a field
// ends at its first comma, that ParseField and ParseNumber agree, that an
// accepted number is exactly what the C library reads from the same text,
// and that no finite text comes back infinite.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "graph/data/numparse.h"

namespace {

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// The text without sign, in lower case: what an infinite value may be written as.
bool IsInfinityWord(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "inf" || lower == "infinity";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  const char* last = first + size;
  graph::FieldParse parsed = graph::ParseField(first, last);
  FUZZ_CHECK(parsed.end >= first && parsed.end <= last);
  const char* comma = static_cast<const char*>(std::memchr(first, ',', size));
  FUZZ_CHECK(parsed.end == (comma ? comma : last));
  if (!parsed.ok) FUZZ_CHECK(parsed.value == 0 && !std::signbit(parsed.value));

  std::string_view field(first, parsed.end - first);
  std::optional<float> whole = graph::ParseNumber(field);
  FUZZ_CHECK(whole.has_value() == parsed.ok);
  if (!parsed.ok) return 0;
  FUZZ_CHECK(SameFloat(*whole, parsed.value));
  if (std::isinf(parsed.value)) FUZZ_CHECK(IsInfinityWord(field));

  // glibc's strtof rounds correctly; the grammar is a subset of what it reads
  // once the digit separators are gone.
  std::string plain;
  for (char c : field)
    if (c != '_') plain += c;
  char* end = nullptr;
  float reference = std::strtof(plain.c_str(), &end);
  FUZZ_CHECK(end == plain.c_str() + plain.size());
  FUZZ_CHECK(SameFloat(reference, parsed.value));
  return 0;
}
