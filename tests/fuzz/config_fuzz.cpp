// Fuzz target: the chart configuration decoder on arbitrary text, against
// the document-tree decoder it replaces. A failure must name the file first;
// a success must hold only what the file can say (single-precision numbers
// that are finite, since JSON has no others). The two decoders must agree
// but where the event decoder is meant to differ: a number beyond double
// range (the tree decoder refuses it anywhere, the event decoder only where
// it fills a field) and the rounding of numbers into single precision (once
// from the text instead of through a double, which moves a value by at most
// one step and may bring a value just above the largest float into range).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "graph/config.h"

namespace {

// Equal, or one single-precision step apart.
bool RoundedAlike(float a, float b) { return a == b || std::nextafter(a, b) == b; }

bool AnyLargest(const graph::Config& config) {
  auto largest = [](float v) { return std::fabs(v) == std::numeric_limits<float>::max(); };
  for (const graph::CSVSource& s : config.CSVSources)
    if (largest(s.RowOffset)) return true;
  for (const graph::ConstSource& c : config.ConstSources)
    if (largest(c.Value)) return true;
  for (const graph::PlotConfig& p : config.Plots)
    if (largest(p.RandomizeColor)) return true;
  return false;
}

void CheckSame(const graph::Config& tree, const graph::Config& events) {
  FUZZ_CHECK(tree.CSVSources.size() == events.CSVSources.size());
  for (size_t i = 0; i < tree.CSVSources.size(); ++i) {
    const graph::CSVSource &a = tree.CSVSources[i], &b = events.CSVSources[i];
    FUZZ_CHECK(a.Filename == b.Filename && a.ColumnNames == b.ColumnNames && a.RowName == b.RowName &&
               a.SkipRows == b.SkipRows && RoundedAlike(a.RowOffset, b.RowOffset));
  }
  FUZZ_CHECK(tree.ConstSources.size() == events.ConstSources.size());
  for (size_t i = 0; i < tree.ConstSources.size(); ++i) {
    const graph::ConstSource &a = tree.ConstSources[i], &b = events.ConstSources[i];
    FUZZ_CHECK(a.Name == b.Name && RoundedAlike(a.Value, b.Value));
  }
  FUZZ_CHECK(tree.Plots.size() == events.Plots.size());
  for (size_t i = 0; i < tree.Plots.size(); ++i) {
    const graph::PlotConfig &a = tree.Plots[i], &b = events.Plots[i];
    FUZZ_CHECK(a.Name == b.Name && a.Style == b.Style && RoundedAlike(a.RandomizeColor, b.RandomizeColor));
    FUZZ_CHECK(a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.S == b.S && a.R == b.R && a.G == b.G && a.B == b.B &&
               a.A == b.A && a.CY == b.CY && a.MinY == b.MinY && a.MaxY == b.MaxY);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  korvo::Result<graph::Config> config = graph::DecodeConfig(text, "fuzz.json");
  korvo::Result<graph::Config> tree = graph::DecodeConfigFromTree(text, "fuzz.json");
  if (!config) FUZZ_CHECK(config.error().text.starts_with("fuzz.json: "));
  if (!tree) {
    const std::string& error = tree.error().text;
    const bool overflow = error.find("number overflow parsing") != std::string::npos;
    const bool range = error.ends_with("number out of single-precision range");
    if (!overflow && !range) {
      FUZZ_CHECK(!config.has_value() && config.error().text == error);
    } else if (range && config.has_value()) {
      FUZZ_CHECK(AnyLargest(*config));
    }
  } else {
    FUZZ_CHECK(config.has_value());
    CheckSame(*tree, *config);
  }
  if (!config) return 0;
  for (const graph::CSVSource& source : config->CSVSources) FUZZ_CHECK(std::isfinite(source.RowOffset));
  for (const graph::ConstSource& constant : config->ConstSources) FUZZ_CHECK(std::isfinite(constant.Value));
  for (const graph::PlotConfig& plot : config->Plots) FUZZ_CHECK(std::isfinite(plot.RandomizeColor));
  return 0;
}
