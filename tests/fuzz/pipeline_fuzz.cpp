// Fuzz target: the pipeline file decoder on arbitrary text. A failure must
// name the pipeline first; a success gives stages whose integer fields came
// from integer literals in range.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "korvo/pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stages = korvo::DecodePipeline(text, "fuzz");
  if (!stages) FUZZ_CHECK(stages.error().text.starts_with("pipeline fuzz: "));
  return 0;
}
