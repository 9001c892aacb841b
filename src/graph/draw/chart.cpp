// Building the chart from its configuration, drawing it, and mapping pick
// identifiers back to plots.
#include "graph/draw/chart.h"

#include <cmath>
#include <random>

#include "graph/data/load_series.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

namespace {

// Colour shifts come from a fixed-seed generator created per chart, so the
// same file gives the same colours on every run and platform, and plot k
// always takes draw k.
class ColorShiftSource {
 public:
  // A double uniform in [0, 1), from the top 53 bits of the next value.
  double Next() { return double(engine_() >> 11) * 0x1p-53; }

 private:
  std::mt19937_64 engine_{20260101};
};

// The order follows the plot shaders' input locations: 1 to 8 for the common channels, then 9 to
// 11 for a candle's close, low and high. An unset channel reads the series "Zero".
std::vector<std::string> ChannelsOf(const PlotConfig& config) {
  std::vector<std::string> values{config.X, config.Y, config.Z, config.S, config.R, config.G, config.B, config.A};
  if (config.Style == "Candle") values.insert(values.end(), {config.CY, config.MinY, config.MaxY});
  for (std::string& name : values)
    if (name.empty()) name = "Zero";
  return values;
}

}  // namespace

// Takes three sines a third of a turn apart, so the shifts sum to about zero: u = 0 with strength
// 1 gives roughly (0, 0.87, -0.87). The fragment stage multiplies by 1 + shift, so strength 0
// keeps the plot's own colours.
std::array<float, 3> ColorShiftFor(double u, float strength) {
  double theta = (u * 3.1416) * 2;
  return {float(std::sin(theta)) * strength, float(std::sin(theta + 2.0944)) * strength,
          float(std::sin(theta + 4.1888)) * strength};
}

void Chart::Draw(korvo::Pipeline& pipeline) const {
  Transform graphxfrm = View.GraphXfrm();
  glUniformMatrix4fv(pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, graphxfrm.data());
  for (const Plot& plot : Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    // A negative location means the current program has no such uniform, so the upload is skipped.
    if (GLint location = pipeline.UniLoc("startuid"); location >= 0) glUniform1ui(location, GLuint(plot.startuid));
    if (GLint location = pipeline.UniLoc("colorshift"); location >= 0)
      glUniform3f(location, plot.ColorShift[0], plot.ColorShift[1], plot.ColorShift[2]);
    plot.Draw();
  }
}

PlotAndOffset Chart::UidToPlotAndOffset(uint64_t uid) const {
  for (size_t i = 0; i < Plots.size(); ++i) {
    const Plot& plot = Plots[i];
    // The range is half open: with startuid 5 and NumData 3, uid 7 gives offset 2 and uid 8
    // belongs to a later plot, if any. An empty plot matches nothing.
    if (plot.startuid <= uid && uid < plot.startuid + plot.NumData)
      return {int64_t(i), int64_t(uid - plot.startuid)};
  }
  return {-1, -1};
}

Chart BuildChart(const Config& config) { return BuildChart(config, LoadSeries(config)); }

Chart BuildChart(const Config& config, LoadedSeries loaded) {
  Chart chart = BuildChart(config, std::move(loaded.Data));
  // Only Data was moved from above, so Times is still intact here.
  chart.Times = std::move(loaded.Times);
  return chart;
}

Chart BuildChart(const Config& config, SeriesMap data) {
  Chart chart;
  chart.ViewSetup = config.View;
  chart.Data = std::move(data);
  ColorShiftSource shifts;
  for (const PlotConfig& plotConfig : config.Plots) {
    Plot plot;
    plot.Values = ChannelsOf(plotConfig);
    plot.Style = plotConfig.Style;
    plot.SetupVAO(chart.Data);
    plot.Name = plotConfig.Name;
    if (plot.outOfMemory) korvo::Println("Cannot draw", korvo::EscapeName(plot.Name) + ":", "out of memory");
    // Drawn for hidden and failed plots too; skipping one would change the colours of all plots
    // after it.
    plot.ColorShift = ColorShiftFor(shifts.Next(), plotConfig.RandomizeColor);
    plot.Hide = plotConfig.Hidden;
    // A plot that ran out of memory is still added, which keeps indices in Plots equal to those in
    // config.Plots.
    chart.Plots.push_back(std::move(plot));
  }
  return chart;
}

// True only if no plot holds data and at least one ran out of memory. A chart that is merely empty
// gives false, and a hidden plot with data counts as something to show.
bool NothingToShow(const Chart& chart) {
  bool refused = false;
  for (const Plot& plot : chart.Plots) {
    if (plot.NumData > 0) return false;
    refused = refused || plot.outOfMemory;
  }
  return refused;
}

korvo::Result<Chart> ChartFromConfigFile(const std::string& filename) {
  auto config = ConfigFromFile(filename);
  if (!config) return korvo::Fail(config.error());
  return BuildChart(*config);
}

}  // namespace graph
