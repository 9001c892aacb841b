// Fuzz target: the chart configuration decoder on arbitrary text. A failure
// must name the file first; a success must hold only what the file can say
// (single-precision numbers that are finite, since JSON has no others).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "graph/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  korvo::Result<graph::Config> config = graph::DecodeConfig(text, "fuzz.json");
  if (!config) {
    FUZZ_CHECK(config.error().text.starts_with("fuzz.json: "));
    return 0;
  }
  for (const graph::CSVSource& source : config->CSVSources) FUZZ_CHECK(std::isfinite(source.RowOffset));
  for (const graph::ConstSource& constant : config->ConstSources) FUZZ_CHECK(std::isfinite(constant.Value));
  for (const graph::PlotConfig& plot : config->Plots) FUZZ_CHECK(std::isfinite(plot.RandomizeColor));
  return 0;
}
