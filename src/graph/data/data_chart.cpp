// Making a chart configuration from detected data files.
#include "graph/data/data_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "graph/data/palette.h"
#include "korvo/escape.h"

namespace graph {

namespace {

// Only ASCII capitals change, by setting bit 0x20 ('A' 0x41 becomes 'a' 0x61). The length stays
// the same, which FindCandles relies on when it cuts a name by the size of its lowered prefix.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; });
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The columns of one candle plot, by position.
struct Candles {
  // Spelled as in the open column's name, without trailing separators; may be empty.
  std::string prefix;
  // Positions in layout.columns, which are also positions in the source's ColumnNames.
  size_t open, high, low, close;
};

// The first set of open, high, low and close columns of numbers that share
// a prefix.
std::optional<Candles> FindCandles(const DataLayout& layout) {
  const char* kParts[] = {"open", "high", "low", "close"};
  std::map<std::string, std::array<std::optional<size_t>, 4>> byPrefix;
  // The map sorts its prefixes, so this keeps them in the order in which the columns first show
  // them.
  std::vector<std::string> order;
  for (size_t k = 0; k < layout.columns.size(); ++k) {
    const DetectedColumn& column = layout.columns[k];
    if (!column.numeric) continue;
    std::string lower = Lower(column.name);
    for (size_t part = 0; part < 4; ++part) {
      std::string_view suffix = kParts[part];
      if (!lower.ends_with(suffix)) continue;
      std::string prefix = lower.substr(0, lower.size() - suffix.size());
      auto& slots = byPrefix[prefix];
      // Of several columns for the same part, the leftmost stays.
      if (!slots[part]) slots[part] = k;
      if (std::find(order.begin(), order.end(), prefix) == order.end()) order.push_back(prefix);
    }
  }
  for (const std::string& prefix : order) {
    const auto& slots = byPrefix[prefix];
    if (std::all_of(slots.begin(), slots.end(), [](const auto& slot) { return slot.has_value(); })) {
      // The lowered prefix serves only as a length here: "Abc_Open" has the prefix "abc_", so
      // "Abc_" is cut from the name as written, and the loop below trims it to "Abc".
      std::string shown = layout.columns[*slots[0]].name.substr(0, prefix.size());
      while (!shown.empty() && std::string_view(" ._-:").find(shown.back()) != std::string_view::npos) shown.pop_back();
      return Candles{shown, *slots[0], *slots[1], *slots[2], *slots[3]};
    }
  }
  return std::nullopt;
}

// The median step between neighbouring values, NaN skipped; 1 without one.
float MedianStep(const std::vector<float>& values) {
  std::vector<float> steps;
  std::optional<float> previous;
  for (float value : values) {
    // previous stays as it is, so a step spans the gap: 1, NaN, 3 gives one step of 2.
    if (std::isnan(value)) continue;
    // Newest first, a time column steps back: its width is that of the steps.
    if (previous) steps.push_back(std::fabs(value - *previous));
    previous = value;
  }
  if (steps.empty()) return 1;
  // Only the middle element has to be in place, so no full sort is needed. With an even count it
  // is the upper of the two middle steps: 1, 1, 2, 3 gives 2.
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  float median = steps[steps.size() / 2];
  // A median of 0, as from 5, 5, 5, 6 (steps 0, 0, 1), would give candles without width.
  return median > 0 && std::isfinite(median) ? median : 1;
}

// Builds the configuration, naming the constants it needs once.
class ChartMaker {
 public:
  explicit ChartMaker(bool several) : several_(several) {}

  // Adds one source and then its plots to config_. A file without usable columns fails before
  // anything is added.
  korvo::Status AddFile(const DataFileLayout& file) {
    const DataLayout& layout = file.layout;
    const std::string prefix = several_ ? BaseName(file.name) + ":" : "";
    std::vector<size_t> numeric;
    // Time columns are read as values too (time_detect.h).
    auto hasValues = [&layout](size_t k) { return layout.columns[k].numeric || !layout.columns[k].timeFormat.empty(); };
    for (size_t k = 0; k < layout.columns.size(); ++k)
      if (hasValues(k)) numeric.push_back(k);
    if (numeric.empty()) return korvo::Fail(korvo::EscapeName(file.name) + ": no column of numbers in the first lines");

    CSVSource source;
    source.Filename = file.name;
    source.Header = layout.header;
    source.Separator = layout.separator;
    source.Missing = DetectMissing();
    source.Comment = std::string(1, kDetectComment);
    std::set<std::string> names;
    // Names go by field position, so a skipped column before the last used one holds its place
    // with an empty name: time, note, price gives "time", "", "price". Columns after the last used
    // one are left out.
    for (size_t k = 0; k <= numeric.back(); ++k) {
      source.ColumnNames.push_back(hasValues(k) ? prefix + layout.columns[k].name : "");
      names.insert(source.ColumnNames.back());
      if (!layout.columns[k].timeFormat.empty()) source.Times[source.ColumnNames.back()] = layout.columns[k].timeFormat;
    }

    // Candles first: a price column that happens not to fall in the lines
    // seen is no X.
    std::optional<Candles> candles = FindCandles(layout);
    auto inCandles = [&candles](size_t k) {
      return candles && (k == candles->open || k == candles->high || k == candles->low || k == candles->close);
    };
    std::optional<size_t> x;
    for (size_t k : numeric)
      if (!x && !layout.columns[k].timeFormat.empty()) x = k;
    // A single column of numbers is not taken as X, since nothing would be left to plot against
    // it.
    if (!x && numeric.size() >= 2)
      for (size_t k : numeric)
        if (layout.columns[k].neverDecreases && !inCandles(k)) {
          x = k;
          break;
        }
    std::string xName;
    // Line numbers are 1 apart, so this stands when no column is X.
    float step = 1;
    if (x) {
      xName = source.ColumnNames[*x];
      step = MedianStep(layout.columns[*x].values);
    } else {
      // Must differ from the file's column names: if "line" is taken, it becomes "line_", and so
      // on.
      xName = prefix + "line";
      while (names.contains(xName)) xName += "_";
      source.RowName = xName;
    }
    // source is moved from here, so the names are read through CSVSources.back() below.
    config_.CSVSources.push_back(std::move(source));

    if (candles) {
      PlotConfig plot;
      plot.Name = prefix + (candles->prefix.empty() ? "candles" : candles->prefix);
      plot.Style = "Candle";
      plot.X = xName;
      plot.Y = config_.CSVSources.back().ColumnNames[candles->open];
      plot.CY = config_.CSVSources.back().ColumnNames[candles->close];
      plot.MinY = config_.CSVSources.back().ColumnNames[candles->low];
      plot.MaxY = config_.CSVSources.back().ColumnNames[candles->high];
      // The file prefix keeps a width per file, as Constant ignores the value of a name already
      // made. A median step of 60 gives 42.
      plot.S = Constant(prefix + "tarnel.width", 0.7f * step);
      SetColor(plot, "tarnel.candle", CandleColor());
      config_.Plots.push_back(std::move(plot));
    }
    for (size_t k : numeric) {
      // Without an X column x is empty and equals no k, so no column is dropped for it.
      if (k == x || inCandles(k)) continue;
      PlotConfig plot;
      plot.Name = config_.CSVSources.back().ColumnNames[k];
      plot.Style = "Line";
      plot.X = xName;
      plot.Y = plot.Name;
      plot.Hidden = candles.has_value();
      // Counts on across files, so the second file's lines continue the colours of the first.
      // Candles take no hue.
      size_t hue = hues_++;
      SetColor(plot, "tarnel.hue" + std::to_string(hue % kPaletteSize), PlotColor(hue));
      config_.Plots.push_back(std::move(plot));
    }
    return {};
  }

  // Moves the configuration out, so it comes after the last AddFile.
  Config Take() {
    config_.View.Fit = true;
    config_.View.Legend = true;
    return std::move(config_);
  }

 private:
  // The name of a constant series of value, made on first use.
  std::string Constant(const std::string& name, float value) {
    // Only the first call for a name adds a source; a later call gets the name back and its value
    // is not used.
    if (made_.insert(name).second) config_.ConstSources.push_back({name, value});
    return name;
  }

  // A plot's colour channels are names of series, not numbers, hence a constant series for each.
  // All plots share the one for opacity.
  void SetColor(PlotConfig& plot, const std::string& name, PaletteColor color) {
    plot.R = Constant(name + ".r", color.r);
    plot.G = Constant(name + ".g", color.g);
    plot.B = Constant(name + ".b", color.b);
    plot.A = Constant("tarnel.opaque", 1);
  }

  bool several_;
  Config config_;
  // Names already in config_.ConstSources, over all files.
  std::set<std::string> made_;
  size_t hues_ = 0;
};

}  // namespace

// One maker serves all files, so constants and hues are shared. Sources are added in the order of
// files, which LoadDataSeries needs to pair them by index. The first file that fails ends the
// work, and no partial configuration is returned.
korvo::Result<Config> DataChartConfig(const std::vector<DataFileLayout>& files) {
  ChartMaker maker(files.size() > 1);
  for (const DataFileLayout& file : files)
    if (korvo::Status added = maker.AddFile(file); !added) return korvo::Fail(added.error());
  return maker.Take();
}

}  // namespace graph
