// Fuzz target: the chart configuration decoder on arbitrary text. A failure
// must name the file first; a success must hold only what the file can say
// (single-precision numbers that are finite, since JSON has no others), and
// must not change when a key that names no field, holding a number beyond
// double range, is put in front of the top-level object's members.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "graph/data/config.h"

namespace {

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

void CheckSame(const graph::Config& a, const graph::Config& b) {
  FUZZ_CHECK(a.CSVSources.size() == b.CSVSources.size());
  for (size_t i = 0; i < a.CSVSources.size(); ++i) {
    const graph::CSVSource &x = a.CSVSources[i], &y = b.CSVSources[i];
    FUZZ_CHECK(x.Filename == y.Filename && x.ColumnNames == y.ColumnNames && x.RowName == y.RowName &&
               x.SkipRows == y.SkipRows && Same(x.RowOffset, y.RowOffset));
  }
  FUZZ_CHECK(a.ConstSources.size() == b.ConstSources.size());
  for (size_t i = 0; i < a.ConstSources.size(); ++i)
    FUZZ_CHECK(a.ConstSources[i].Name == b.ConstSources[i].Name && Same(a.ConstSources[i].Value, b.ConstSources[i].Value));
  FUZZ_CHECK(a.Plots.size() == b.Plots.size());
  for (size_t i = 0; i < a.Plots.size(); ++i) {
    const graph::PlotConfig &x = a.Plots[i], &y = b.Plots[i];
    FUZZ_CHECK(x.Name == y.Name && x.Style == y.Style && Same(x.RandomizeColor, y.RandomizeColor));
    FUZZ_CHECK(x.X == y.X && x.Y == y.Y && x.Z == y.Z && x.S == y.S && x.R == y.R && x.G == y.G && x.B == y.B &&
               x.A == y.A && x.CY == y.CY && x.MinY == y.MinY && x.MaxY == y.MaxY);
  }
}

}  // namespace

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

  const size_t open = text.find_first_not_of(" \t\n\r");
  if (open == std::string_view::npos || text[open] != '{') return 0;
  const size_t next = text.find_first_not_of(" \t\n\r", open + 1);
  const std::string member = next != std::string_view::npos && text[next] == '}' ? R"("Unknown": -1e999)"
                                                                                  : R"("Unknown": -1e999,)";
  const std::string widened = std::string(text.substr(0, open + 1)) + member + std::string(text.substr(open + 1));
  korvo::Result<graph::Config> same = graph::DecodeConfig(widened, "fuzz.json");
  FUZZ_CHECK(same.has_value());
  CheckSame(*config, *same);
  return 0;
}
