// The chart: its series, its plots and the view it is drawn with, built
// from a configuration file, drawn stage by stage, and asked which plot and
// point own a pick identifier.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/load_series.h"
#include "graph/data/series.h"
#include "graph/data/series_times.h"
#include "graph/draw/plot.h"
#include "graph/view/view.h"
#include "korvo/pipeline.h"
#include "korvo/result.h"

namespace graph {

// A plot index and a point index within it; both -1 when no plot owns an id.
struct PlotAndOffset {
  int64_t plot;
  int64_t offset;
};

struct Chart {
  SeriesMap Data;           // every series by name; holds "Zero" once built
  std::vector<Plot> Plots;  // in file order: drawing and pick-id order
  ChartView View = NewChartView();
  ViewConfig ViewSetup;  // the configuration's View record: how the view starts
  // Copies of series for log axes, by the name of their series
  // (log_series.h); empty until an axis becomes logarithmic.
  SeriesMap LogData;
  // The series of Data that hold times, and their shared origin.
  SeriesTimes Times;

  // Draws the visible plots whose style the pipeline's current stage lists
  // as a material, in list order, with View's transform and each plot's
  // startuid and colorshift uniforms. Needs a current GL context.
  void Draw(korvo::Pipeline& pipeline) const;

  // The first plot whose identifier range holds uid, and uid's offset in it;
  // (-1, -1) when none does (0 included).
  PlotAndOffset UidToPlotAndOffset(uint64_t uid) const;
};

// The colour shift of a plot that took the draw u (in [0, 1)) from the
// fixed-seed source, for its RandomizeColor strength: with θ = (u · 3.1416)
// · 2 in double, sin(θ), sin(θ + 2.0944) and sin(θ + 4.1888), each taken
// in double and rounded to single, times strength in single precision.
std::array<float, 3> ColorShiftFor(double u, float strength);

// The chart of a decoded configuration over its series (from LoadSeries):
// the plots in file order, each set up and given its colour shift. A plot
// whose series found no memory for their upload (Plot::outOfMemory) prints
// "Cannot draw <name>: out of memory" and has no points. Needs a current
// GL context.
Chart BuildChart(const Config& config, SeriesMap data);
// BuildChart over loaded series, whose Times the chart takes.
Chart BuildChart(const Config& config, LoadedSeries loaded);

// Whether memory left the chart nothing to show: a plot found no memory
// for its upload (Plot::outOfMemory) and no plot has a point. A chart
// without plots, or whose plots are merely empty, has something to show:
// its axes, as the configuration asks.
bool NothingToShow(const Chart& chart);

// BuildChart(config, LoadSeries(config)). Needs a current GL context.
Chart BuildChart(const Config& config);

// Reads and decodes the configuration file, then builds the chart. Fails,
// before any CSV file is opened or GL object made, when the file cannot be
// read or decoded; the error names the file. The file is opened as a CSV
// file is (OpenDataFile in csv.h): a device is refused, a named pipe without
// a writer reads as empty (and so fails to decode). Needs a current GL
// context.
korvo::Result<Chart> ChartFromConfigFile(const std::string& filename);

}  // namespace graph
