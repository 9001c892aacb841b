// The fastest plot drawing against the reference on the real driver: over
// a table of charts and views, and a table of charts at subnormal values
// each in the view that shows them, both paths draw a frame and staging's
// colour and pick identifiers must agree pixel for pixel, the part outside
// the window included, whatever the number of bands the CPU draws in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/chart_fit.h"
#include "graph/draw/cpu_marks.h"
#include "graph/draw/frame.h"
#include "graph/draw/plot_paths.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace {

constexpr int kStaging = 4096;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Band counts the CPU marks are drawn in: one, the cores of a small
// machine, and more bands than rows divide evenly into.
constexpr unsigned kBands[] = {1, 2, 7};

// Staging's colour and identifiers over the rows a frame draws into.
struct Capture {
  std::vector<uint8_t> colour;
  std::vector<uint32_t> ids;
};

// A chart built plot by plot on a scene of its own.
class ChartBuilder {
 public:
  explicit ChartBuilder(graph::Scene& scene) : scene_(scene) {}

  std::string Series(std::vector<float> values) {
    const std::string name = "s" + std::to_string(next_++);
    scene_.chart.Data.emplace(name, std::make_unique<graph::DataSeriesArr>(std::move(values)));
    return name;
  }
  std::string Constant(float value) {
    const std::string name = "c" + std::to_string(next_++);
    scene_.chart.Data.emplace(name, std::make_unique<graph::DataSeriesConst>(value));
    return name;
  }
  // Channels X, Y, Z, S, R, G, B, A (and CY, MinY, MaxY); empty reads "Zero".
  graph::Plot& Plot(const std::string& style, std::vector<std::string> channels, bool hide = false) {
    graph::Plot plot;
    plot.Style = style;
    plot.Values = std::move(channels);
    plot.Values.resize(style == "Candle" ? 11 : 8);
    for (std::string& name : plot.Values)
      if (name.empty()) name = "Zero";
    plot.SetupVAO(scene_.chart.Data);
    plot.Hide = hide;
    plot.ColorShift = {0.1f * float(scene_.chart.Plots.size() % 3), 0, -0.1f};
    scene_.chart.Plots.push_back(plot);
    return scene_.chart.Plots.back();
  }

  std::mt19937& random() { return random_; }

  // n values from low to high, never decreasing: random ones, every fifth
  // on the edge between two pixels of an 800-pixel window under the fresh
  // view, runs of equal values.
  std::vector<float> AscendingX(size_t n, float low, float high) {
    std::uniform_real_distribution<float> uniform(low, high);
    std::vector<float> values(n);
    for (size_t i = 0; i < n; ++i) {
      values[i] = uniform(random_);
      if (i % 5 == 0) values[i] = std::round((values[i] + 1) * 400) / 400 - 1;
      if (i % 13 == 1) values[i] = values[i - 1];
    }
    std::sort(values.begin(), values.end());
    return values;
  }

  // n values in low..high, every fourth on a pixel edge of a 600-pixel
  // window under the fresh view.
  std::vector<float> Scattered(size_t n, float low, float high) {
    std::uniform_real_distribution<float> uniform(low, high);
    std::vector<float> values(n);
    for (size_t i = 0; i < n; ++i) {
      values[i] = uniform(random_);
      if (i % 4 == 0) values[i] = std::round((values[i] + 1) * 300) / 300 - 1;
    }
    return values;
  }

 private:
  graph::Scene& scene_;
  std::mt19937 random_{5};
  int next_ = 0;
};

// The charts of the table.
void ScatterSizes(ChartBuilder& b) {
  const size_t n = 6000;
  const std::string x = b.Series(b.AscendingX(n, -1.3f, 1.3f));
  const std::string y = b.Series(b.Scattered(n, -1.1f, 1.1f));
  std::vector<float> depth = b.Scattered(n, -2500, 2500);  // beyond +-1000 clipped
  std::vector<float> sizes = b.Scattered(n, -0.01f, 0.03f);
  sizes[7] = 0, sizes[8] = 1.0f / 256;
  // The smallest squares, overlapped by squares of random sizes, then by
  // squares a little larger than the smallest; a hidden plot between.
  b.Plot("Scatter", {x, y, "", "", b.Constant(1), b.Constant(0.5f), "", b.Constant(1)});
  std::vector<float> y2 = b.Scattered(n, -1, 1);
  y2[11] = kNaN, y2[12] = kInf, y2[13] = -kInf, depth[14] = kNaN, depth[15] = kInf;
  y2[16] = 1e35f, y2[17] = -3e38f, depth[16] = depth[17] = 0;  // finite, far beyond any window
  b.Plot("Scatter", {x, b.Series(y2), b.Series(depth), b.Series(sizes), "", b.Constant(1), "", b.Constant(1)});
  b.Plot("Scatter", {b.Series(b.AscendingX(n, -1, 1)), y, "", b.Constant(0.3f), b.Constant(1)}, true);
  b.Plot("Scatter", {b.Series(b.AscendingX(n / 2, -0.5f, 1.5f)), y, "", b.Constant(0.005f),
                     b.Series(b.Scattered(n / 2, 0, 1)), b.Constant(0.2f), b.Constant(0.9f), b.Constant(1)});
}

void Lines(ChartBuilder& b) {
  const size_t n = 9000;
  std::vector<float> y = b.Scattered(n, -0.9f, 0.9f);
  y[100] = kNaN, y[2000] = kInf, y[4000] = -kInf;
  std::vector<float> z = b.Scattered(n, -1500, 1500);
  z[3000] = kNaN;
  b.Plot("Line", {b.Series(b.AscendingX(n, -1.2f, 1.2f)), b.Series(y), b.Series(z), "", b.Constant(1), "",
                  b.Constant(1), b.Constant(1)});
  // Sparse: a few points far apart, so zoomed views fall between two.
  b.Plot("Line", {b.Series({-50, -0.3f, 0.01f, 0.0105f, 40}), b.Series({-0.5f, 0.5f, -0.2f, 0.3f, 0.1f}), "", "",
                  "", b.Constant(1)});
}

// Candles kept short: the driver bins tall thin triangles slowly. Rising,
// falling and level ones; bodies from under a pixel to 8 pixels wide, some
// with edges on pixel edges; infinite and NaN ends, depths beyond +-1000;
// a hidden plot between.
void Candles(ChartBuilder& b) {
  const size_t n = 4000;
  std::vector<float> open = b.Scattered(n, -0.6f, 0.6f), close(n), low(n), high(n);
  for (size_t i = 0; i < n; ++i) {
    close[i] = open[i] + (i % 3 == 0 ? -0.02f : 0.03f);
    low[i] = std::min(open[i], close[i]) - 0.01f;
    high[i] = std::max(open[i], close[i]) + 0.01f;
  }
  close[10] = open[10];
  low[11] = high[11] = open[11];
  open[20] = kInf, close[21] = -kInf, low[22] = kNaN, high[23] = kInf, low[24] = -kInf, high[25] = kNaN;
  std::vector<float> sizes = b.Scattered(n, 0, 0.004f);
  for (size_t i = 0; i < n; i += 7) sizes[i] = 0.005f * float(i % 3);  // 0, 2 or 4 pixels: edges on pixel edges
  const std::string x = b.Series(b.AscendingX(n, -1.1f, 1.1f));
  b.Plot("Candle", {x, b.Series(open), "", b.Series(sizes), b.Constant(1), b.Constant(0.3f), "", b.Constant(1),
                    b.Series(close), b.Series(low), b.Series(high)});
  b.Plot("Candle", {x, b.Series(close), "", b.Constant(0.01f), b.Constant(0.5f)}, true);
  std::vector<float> depth = b.Scattered(n / 4, -2500, 2500);
  depth[3] = kNaN, depth[4] = kInf;
  b.Plot("Candle", {b.Series(b.AscendingX(n / 4, -1, 1)), b.Series(b.Scattered(n / 4, -0.2f, 0.2f)),
                    b.Series(depth), b.Constant(0.02f), b.Constant(0.4f), b.Constant(1), "", b.Constant(1),
                    b.Constant(0), b.Constant(-0.05f), b.Constant(0.05f)});
}

// Candles whose opening or closing value or both are NaN: the shader's
// max and min take the other value, the colours those of a falling candle.
void CandlesWithNaN(ChartBuilder& b) {
  const size_t n = 5000;
  std::vector<float> open = b.Scattered(n, -0.5f, 0.5f), close = b.Scattered(n, -0.03f, 0.03f);
  std::vector<float> low(n), high(n);
  for (size_t i = 0; i < n; ++i) {
    close[i] += open[i];
    low[i] = std::min(open[i], close[i]) - 0.01f;
    high[i] = std::max(open[i], close[i]) + 0.01f;
  }
  for (size_t i = 0; i < n; i += 50) open[i] = kNaN;
  for (size_t i = 25; i < n; i += 50) close[i] = kNaN;
  open[2000] = close[2000] = kNaN;
  b.Plot("Candle", {b.Series(b.AscendingX(n, -1, 1)), b.Series(open), "", b.Constant(0.003f), b.Constant(1), "",
                    "", b.Constant(1), b.Series(close), b.Series(low), b.Series(high)});
}

// Candles over the smallest squares: the CPU keeps the squares it drew for
// the candles to cover; and over a line plot, which the CPU reads back.
void CandlesOverSquares(ChartBuilder& b) {
  const size_t n = 3000;
  const std::string x = b.Series(b.AscendingX(n, -1.05f, 1.05f));
  const std::string y = b.Series(b.Scattered(n, -0.3f, 0.3f));
  b.Plot("Scatter", {x, y, "", "", b.Constant(0.2f), b.Constant(1), b.Constant(1), b.Constant(1)});
  b.Plot("Candle", {x, y, "", b.Constant(0.004f), b.Constant(1), b.Constant(0.2f), "", b.Constant(1),
                    b.Series(b.Scattered(n, -0.3f, 0.3f)), b.Constant(-0.35f), b.Constant(0.35f)});
}

void CandlesOverLine(ChartBuilder& b) {
  const size_t n = 3000;
  const std::string x = b.Series(b.AscendingX(n, -1.05f, 1.05f));
  std::vector<float> walk = b.Scattered(n, -0.01f, 0.01f);
  for (size_t i = 1; i < n; ++i) walk[i] = std::clamp(walk[i - 1] + walk[i], -0.5f, 0.5f);
  std::vector<float> close = b.Scattered(n, -0.03f, 0.03f), low(n), high(n);
  for (size_t i = 0; i < n; ++i) {
    close[i] += walk[i];
    low[i] = std::min(walk[i], close[i]) - 0.01f;
    high[i] = std::max(walk[i], close[i]) + 0.01f;
  }
  const std::string y = b.Series(walk);
  b.Plot("Candle", {x, y, "", b.Constant(0.003f), b.Constant(1), b.Constant(0.6f), "", b.Constant(1),
                    b.Series(close), b.Series(low), b.Series(high)});
  b.Plot("Line", {x, y, "", "", b.Constant(0.3f), b.Constant(0.3f), b.Constant(1), b.Constant(1)});
}

// Plots the fast path must leave whole: X with a NaN, X not ascending, an
// infinite size; beside ascending plots of every style over each other.
void Mixed(ChartBuilder& b) {
  const size_t n = 3000;
  std::vector<float> nanX = b.AscendingX(n, -1, 1);
  nanX[1500] = kNaN;
  // Ascending but for neighbours swapped now and then: long segments across
  // the window would cost the driver seconds.
  std::vector<float> shuffled = b.AscendingX(n, -1, 1);
  for (size_t i = 0; i + 1 < n; i += 97) std::swap(shuffled[i], shuffled[i + 1] += 0.01f);
  std::vector<float> infiniteSize(n, 0.01f);
  infiniteSize[20] = kInf;
  const std::string x = b.Series(b.AscendingX(n, -1.05f, 1.05f));
  const std::string y = b.Series(b.Scattered(n, -1, 1));
  b.Plot("Scatter", {b.Series(nanX), y, "", b.Constant(0.01f), b.Constant(1)});
  b.Plot("Scatter", {b.Series(shuffled), y, "", "", "", b.Constant(1)});
  b.Plot("Scatter", {x, y, "", b.Series(infiniteSize), "", "", b.Constant(1), b.Constant(1)});
  b.Plot("Scatter", {x, b.Series(b.Scattered(n, -1, 1)), "", b.Constant(0.008f), b.Constant(0.7f), b.Constant(0.7f)});
  std::vector<float> walk = b.Scattered(n, -0.01f, 0.01f);
  for (size_t i = 1; i < n; ++i) walk[i] = std::clamp(walk[i - 1] + walk[i], -0.9f, 0.9f);
  b.Plot("Line", {x, b.Series(walk), "", "", b.Constant(0.5f), b.Constant(1)});
  b.Plot("Line", {b.Series(shuffled), b.Series(walk), "", "", b.Constant(1), b.Constant(1)});
  std::vector<float> close = b.Scattered(n, -1, 1);
  for (float& value : close) value = value / 64;
  b.Plot("Candle", {x, b.Constant(0), "", b.Constant(0.003f), b.Constant(1), "", b.Constant(1), b.Constant(1),
                    b.Series(close), b.Constant(-0.03f), b.Constant(0.03f)});
}

// Data over decades drawn on log axes: every x and y channel reads the
// log10 copy of its series. X and the candles' values are 10 to the power
// of the values the other charts use, so their logarithms fill the same
// views; some Y, close, low and high values are 0 or negative (missing on
// the log axis) or NaN.
void LogAxesData(ChartBuilder& b) {
  const size_t n = 3000;
  auto power = [](std::vector<float> values) {
    for (float& value : values) value = std::pow(10.0f, value);
    return values;
  };
  const std::string x = b.Series(power(b.AscendingX(n, -1.05f, 1.05f)));
  std::vector<float> y = power(b.Scattered(n, -1, 1));
  for (size_t i = 3; i < n; i += 37) y[i] = i % 2 ? 0.0f : -y[i];
  y[5] = kNaN;
  const std::string ys = b.Series(y);
  b.Plot("Scatter", {x, ys, "", "", b.Constant(1), b.Constant(0.5f), b.Constant(0.2f), b.Constant(1)});
  b.Plot("Line", {x, ys, "", "", b.Constant(0.3f), b.Constant(1), b.Constant(1), b.Constant(1)});
  std::vector<float> open = b.Scattered(n, -0.5f, 0.5f), close(n), low(n), high(n);
  for (size_t i = 0; i < n; ++i) {
    close[i] = open[i] + (i % 3 == 0 ? -0.02f : 0.03f);
    low[i] = std::min(open[i], close[i]) - 0.01f;
    high[i] = std::max(open[i], close[i]) + 0.01f;
  }
  open = power(open), close = power(close), low = power(low), high = power(high);
  close[40] = 0, low[41] = -1, high[42] = 0, open[43] = -2;
  b.Plot("Candle", {x, b.Series(open), "", b.Constant(0.003f), b.Constant(1), b.Constant(0.3f), "", b.Constant(1),
                    b.Series(close), b.Series(low), b.Series(high)});
}

// Values below the smallest normal float (about 1.18e-38), which the driver
// takes as 0: points at subnormal X in a view of +-1e-37, where X 5e-39
// would be 20 pixels right of the middle and 2e-38 is normal.
void SubnormalPoints(ChartBuilder& b) {
  b.Plot("Scatter", {b.Series({-5e-39f, 5e-39f, 2e-38f}), b.Series({0.1f, 0, -0.1f}), "", b.Constant(0.01f),
                     b.Constant(1), b.Constant(0.5f)});
}

// Candles there: 2e-38 wide (its half subnormal: 80 pixels exactly, one
// pixel as the driver takes it), 1e-38 wide (subnormal itself), and 4e-38
// wide, normal throughout.
void SubnormalCandles(ChartBuilder& b) {
  b.Plot("Candle", {b.Series({5e-39f, 3e-38f, -5e-38f}), b.Series({0, 0.2f, -0.2f}), "",
                    b.Series({2e-38f, 1e-38f, 4e-38f}), b.Constant(1), b.Constant(0.3f), "", b.Constant(1),
                    b.Series({0.1f, 0.3f, -0.1f}), b.Series({-0.1f, 0.1f, -0.3f}), b.Series({0.2f, 0.4f, 0})});
}

// 2,048 points at the subnormal X 9e-39 between 1,024 far on either side,
// in a view of +-6e-39: the driver draws them all in the middle, so the
// span searched must hold them. Squares too large for the CPU, so that
// the driver draws the span.
void SubnormalSpan(ChartBuilder& b) {
  std::vector<float> x(1024, -1.0f), y;
  x.resize(3072, 9e-39f);
  x.resize(4096, 1.0f);
  for (size_t i = 0; i < x.size(); ++i) y.push_back(-0.9f + 1.8f * float(i) / float(x.size()));
  b.Plot("Scatter", {b.Series(x), b.Series(y), "", b.Constant(0.1f), b.Constant(0.4f), b.Constant(1)});
}

// Two points 2.9e38 apart in Y: the fit shows the middle 1e38 of them
// (its Y scale, 2e-38, is still normal), and zoomed out four times from
// there the Y scale is subnormal, which the driver takes as 0: every point
// is drawn at the height of the fit's middle.
void SubnormalScale(ChartBuilder& b) {
  b.Plot("Scatter", {b.Series({0, 0.5f}), b.Series({0, -2.9e38f}), "", "", b.Constant(1), b.Constant(1)});
}

// Lines the CPU can draw in the whole-series view: over the smallest
// squares and under candles; steep, shallow and sub-pixel segments,
// vertical runs of one X, NaN and infinite vertices, depths near and
// beyond +-1000 (cut off by NaN vertices, so no segment crosses the plane).
void LinesOnCpu(ChartBuilder& b) {
  const size_t n = 4000;
  const std::string x = b.Series(b.AscendingX(n, -0.95f, 0.95f));
  b.Plot("Scatter", {x, b.Series(b.Scattered(n, -0.9f, 0.9f)), "", "", b.Constant(0.2f), b.Constant(1),
                     b.Constant(1), b.Constant(1)});
  std::vector<float> walk = b.Scattered(n, -0.05f, 0.05f), depth = b.Scattered(n, -999, 999);
  for (size_t i = 1; i < n; ++i) walk[i] = std::clamp(walk[i - 1] + walk[i] * float(i % 7), -0.9f, 0.9f);
  walk[300] = kNaN, walk[1200] = kInf, walk[1900] = -kInf;
  depth[2500] = kNaN, depth[2600] = kNaN;
  for (size_t i = 2501; i < 2600; ++i) depth[i] = 1500;
  b.Plot("Line", {x, b.Series(walk), b.Series(depth), "", b.Constant(1), b.Constant(0.4f), "", b.Constant(1)});
  std::vector<float> near = b.Scattered(n / 2, -0.004f, 0.004f);
  for (float& value : near) value += 0.3f;
  b.Plot("Line", {b.Series(b.AscendingX(n / 2, 0.1f, 0.104f)), b.Series(near), "", "", b.Constant(0.5f),
                  b.Constant(0.5f), b.Constant(1), b.Constant(1)});
  // Short candles, which the CPU draws in every flat view of the table.
  b.Plot("Candle", {x, b.Series(b.Scattered(n, -0.3f, 0.3f)), "", b.Constant(0.003f), b.Constant(1),
                    b.Constant(0.3f), "", b.Constant(1), b.Series(b.Scattered(n, -0.3f, 0.3f)), b.Constant(-0.35f),
                    b.Constant(0.35f)});
}

struct ChartCase {
  const char* name;
  void (*build)(ChartBuilder&);
  bool firstSpans;  // the first plot is ascending with finite sizes
  bool cpuSquares;  // its squares can be drawn on the CPU
  bool cpuCandles;  // its candles can be drawn on the CPU
  bool logAxes = false;  // drawn with both axes logarithmic
  bool cpuLines = false;  // its lines can be drawn on the CPU in the fresh view
};

struct ViewCase {
  const char* name;
  graph::ChartView view;
  int dimx, dimy;
  bool spans;  // the fast path draws a span of the first plot here
  bool flat;   // not turned or tilted: squares can be drawn on the CPU
  bool empty;  // no point but an infinite one can reach the window
  bool huge;   // candles in view reach far beyond the window: the driver clips them
};

graph::ChartView ViewOf(float scalex, float scaley, float translatex, float translatey, float roty = 0,
                        float rotupdown = 0) {
  graph::ChartView view = graph::NewChartView();
  view.scalex = scalex, view.scaley = scaley;
  view.translatex = translatex, view.translatey = translatey;
  view.roty = roty, view.rotupdown = rotupdown;
  return view;
}

const ViewCase kViews[] = {
    {"fresh", graph::NewChartView(), 800, 600, false, true, false, false},
    {"zoomed 40x into the middle", ViewOf(40, 1, -0.01f, 0), 800, 600, true, true, false, false},
    {"zoomed and panned", ViewOf(7.3f, 3, 0.37f, -0.2f), 800, 600, true, true, false, false},
    {"mirrored", ViewOf(-5, 1, 0.1f, 0), 800, 600, true, true, false, false},
    {"mirrored up and down", ViewOf(6, -1.5f, 0.05f, 0.1f), 800, 600, true, true, false, false},
    {"tilted up", ViewOf(10, 1, -0.3f, 0, 0, 0.6f), 800, 600, true, false, false, false},
    {"turned", ViewOf(10, 1, -0.3f, 0, 0.4f), 800, 600, false, false, false, false},
    {"small window, zoomed", ViewOf(20, 2, 0.5f, 0.1f), 317, 251, true, true, false, false},
    {"tall window, zoomed", ViewOf(3, 1, -0.6f, 0), 211, 700, true, true, false, false},
    {"far away", ViewOf(1, 1, 1e6f, 0), 800, 600, true, true, true, false},
    {"zoomed 4000x", ViewOf(4000, 1, -0.0105f, 0), 800, 600, true, true, false, true},
    {"x squashed to nothing", ViewOf(0, 1, 0.2f, 0), 800, 600, false, true, false, false},
};

const ChartCase kCharts[] = {
    {"scatter of several sizes", ScatterSizes, true, true, false},
    {"lines with NaN and infinite coordinates", Lines, true, false, false},
    {"candles", Candles, true, false, true},
    {"candles with NaN opening and closing values", CandlesWithNaN, true, false, true},
    {"candles over the smallest squares", CandlesOverSquares, true, true, true},
    {"candles over a line", CandlesOverLine, true, false, true},
    {"every style, some plots not ascending, an infinite size", Mixed, false, false, true},
    {"every style over decades on log axes", LogAxesData, true, true, true, true},
    {"lines on the CPU over squares, under candles", LinesOnCpu, true, true, true, false, true},
};

graph::ChartView SubnormalPointsView(const graph::Chart&) { return ViewOf(1e37f, 1, 0, 0); }
graph::ChartView SubnormalSpanView(const graph::Chart&) { return ViewOf(1 / 6e-39f, 1, 0, 0); }
graph::ChartView FittedZoomedOut(const graph::Chart& chart) {
  graph::ChartView view = graph::FitChart(chart, graph::NewChartView());
  view.scaley /= 4;
  return view;
}

struct SubnormalCase {
  const char* name;
  void (*build)(ChartBuilder&);
  graph::ChartView (*view)(const graph::Chart&);
  bool cpuSquares, cpuCandles, spans;  // the fast path the case goes through
};

const SubnormalCase kSubnormalCases[] = {
    {"a point at subnormal X", SubnormalPoints, SubnormalPointsView, true, false, false},
    {"candles of subnormal width", SubnormalCandles, SubnormalPointsView, false, true, false},
    {"points at subnormal X searched by the span", SubnormalSpan, SubnormalSpanView, false, false, true},
    {"a fit zoomed out to a subnormal Y scale", SubnormalScale, FittedZoomedOut, true, false, false},
};

// The first pixel where the captures differ, as "column,row", or "" when
// none does; and how many differ.
std::pair<std::string, size_t> Differences(const Capture& a, const Capture& b) {
  std::string first;
  size_t count = 0;
  for (size_t i = 0; i < a.ids.size(); ++i) {
    const bool same = a.ids[i] == b.ids[i] && std::equal(&a.colour[4 * i], &a.colour[4 * i + 4], &b.colour[4 * i]);
    if (same) continue;
    if (count++ == 0)
      first = std::to_string(i % kStaging) + "," + std::to_string(i / kStaging) + " ids " + std::to_string(a.ids[i]) +
              " / " + std::to_string(b.ids[i]);
  }
  return {first, count};
}

class PlotPathsTest : public SceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    // The first frame leaves the line width its axes set for every later
    // frame; both paths have to draw with the same.
    graph::DrawFrame(scene_, graph::NewChartView(), 800, 600);
  }

  // A fresh chart made by build, the series "Zero" beside its own.
  void NewChart(void (*build)(ChartBuilder&)) {
    scene_.chart = graph::Chart{};
    scene_.chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
    ChartBuilder builder(scene_);
    build(builder);
  }

  // The reference frame, then the fastest with each band count, compared.
  void Compare(const graph::ChartView& view, int dimx, int dimy) {
    const Capture reference = Draw(graph::PlotPath::Reference, view, dimx, dimy);
    for (unsigned bands : kBands) {
      scene_.cpuMarks.bands = bands;
      const Capture fastest = Draw(graph::PlotPath::Fastest, view, dimx, dimy);
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      const auto [where, count] = Differences(reference, fastest);
      EXPECT_EQ(count, 0u) << "first at " << where << " in " << bands << " bands";
    }
    scene_.cpuMarks.bands = 0;
    drawn_ = std::count_if(reference.ids.begin(), reference.ids.end(), [](uint32_t id) { return id != 0; });
  }

  Capture Draw(graph::PlotPath path, const graph::ChartView& view, int dimx, int dimy) {
    scene_.plotPath = path;
    graph::DrawFrame(scene_, view, dimx, dimy);
    Capture capture;
    const korvo::Fbo& staging = scene_.pipeline.Fbos.at("staging");
    // Two rows more than the window: nothing may land above it either.
    const int rows = dimy + 2;
    capture.colour.resize(size_t(kStaging) * rows * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staging.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kStaging, rows, GL_RGBA, GL_UNSIGNED_BYTE, capture.colour.data());
    capture.ids = staging.ReadUint32Rows(1, 0, rows);
    return capture;
  }

  // Whether the fast path takes a span of the chart's first plot, and
  // draws its squares and its candles on the CPU, under view.
  struct Paths {
    bool spans, squares, candles;
  };
  Paths PathsTaken(const graph::ChartView& view, int dimx, int dimy) {
    const graph::Plot& first = scene_.chart.Plots.front();
    GLfloat linewidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &linewidth);
    const auto span = graph::VisibleSpan(first, scene_.chart.Data, view.GraphXfrm(), dimx, linewidth);
    Paths paths{span && (span->first > 0 || span->end < first.NumData), false, false};
    scene_.pipeline.UseStage(0, 0, 0, dimx, dimy);
    graph::CpuMarks marks;
    paths.squares = graph::DrawSquaresOnCpu(marks, scene_.chart, scene_.pipeline, dimx, dimy);
    scene_.pipeline.UseStage(2, 0, 0, dimx, dimy);
    paths.candles = graph::DrawCandlesOnCpu(marks, scene_.chart, scene_.pipeline, dimx, dimy);
    return paths;
  }

  // Identifiers the last reference frame compared wrote.
  ptrdiff_t drawn_ = 0;
};

TEST_F(PlotPathsTest, FastestDrawsWhatTheReferenceDraws) {
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Each chart on the same pipeline: the driver slows down badly with
  // every further 4096 x 4096 staging left alive.
  for (const ChartCase& chart : kCharts) {
    NewChart(chart.build);
    scene_.logAxes = {chart.logAxes, chart.logAxes};
    const graph::Plot& first = scene_.chart.Plots.front();
    // On log axes the first frame below draws X from the log copy.
    graph::DrawFrame(scene_, graph::NewChartView(), 800, 600);
    EXPECT_EQ(graph::DrawnSeries(first, scene_.chart.Data, 0) != scene_.chart.Data.at(first.Values[0]).get(),
              chart.logAxes);
    for (const ViewCase& view : kViews) {
      SCOPED_TRACE(testing::Message() << chart.name << ", " << view.name);
      Compare(view.view, view.dimx, view.dimy);
      // Points are drawn where the view shows any, so an equal pair of
      // empty frames proves nothing.
      if (!view.empty) {
        EXPECT_GT(drawn_, 0) << "nothing drawn";
      }
      // The fast path takes a span of an ascending plot wherever the view
      // allows: the comparison above did compare spans with whole plots;
      // and the squares and candles went through the CPU where it allows.
      const Paths paths = PathsTaken(view.view, view.dimx, view.dimy);
      EXPECT_EQ(paths.spans, view.spans && chart.firstSpans);
      EXPECT_EQ(paths.squares, view.flat && chart.cpuSquares);
      EXPECT_EQ(paths.candles, view.flat && chart.cpuCandles && !view.huge);
      // allows: the comparison above did compare spans with whole plots.
      GLfloat linewidth = 1;
      glGetFloatv(GL_LINE_WIDTH, &linewidth);
      const auto span = graph::VisibleSpan(first, scene_.chart.Data, view.view.GraphXfrm(), view.dimx, linewidth);
      const bool partial = span && (span->first > 0 || span->end < first.NumData);
      EXPECT_EQ(partial, view.spans && chart.firstSpans);
      // And the squares went through the CPU where the view allows.
      scene_.pipeline.UseStage(0, 0, 0, view.dimx, view.dimy);
      graph::CpuMarks squares;
      EXPECT_EQ(graph::DrawSquaresOnCpu(squares, scene_.chart, scene_.pipeline, view.dimx, view.dimy),
                view.flat && chart.cpuSquares);
      scene_.pipeline.UseStage(2, 0, 0, view.dimx, view.dimy);
      EXPECT_EQ(graph::DrawCandlesOnCpu(squares, scene_.chart, scene_.pipeline, view.dimx, view.dimy),
                view.flat && chart.cpuCandles && !view.huge);
      // And the lines, in the view of the whole chart.
      if (chart.cpuLines && &view == &kViews[0]) {
        scene_.pipeline.UseStage(1, 0, 0, view.dimx, view.dimy);
        EXPECT_TRUE(graph::DrawLinesOnCpu(squares, scene_.chart, scene_.pipeline, view.dimx, view.dimy));
      }
    }
  }
}

TEST_F(PlotPathsTest, FastestTakesSubnormalValuesAsTheReferenceDoes) {
  for (const SubnormalCase& chart : kSubnormalCases) {
    SCOPED_TRACE(chart.name);
    NewChart(chart.build);
    const graph::ChartView view = chart.view(scene_.chart);
    Compare(view, 800, 600);
    EXPECT_GT(drawn_, 0) << "nothing drawn";
    const Paths paths = PathsTaken(view, 800, 600);
    EXPECT_EQ(paths.spans, chart.spans);
    EXPECT_EQ(paths.squares, chart.cpuSquares);
    EXPECT_EQ(paths.candles, chart.cpuCandles);
  }
}

}  // namespace
