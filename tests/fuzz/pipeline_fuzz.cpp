// Fuzz target: the pipeline file decoder on arbitrary text. It must not
// crash, and a failure must name the pipeline first.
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
