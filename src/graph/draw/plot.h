// Plots: one data set drawn in one style, "Scatter" (a square per point),
// "Line" (a line strip through the points) or "Candle" (body and wick per
// point). A plot binds its channels to vertex attributes once and owns a
// range of pick identifiers, one per point, that its shaders write into the
// off-screen id attachment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/data/series.h"
#include "korvo/gl.h"

namespace graph {

struct Plot {
  // Series names of the channels X, Y, Z, S, R, G, B, A (and for candles CY,
  // MinY, MaxY); entry k feeds vertex attribute k + 1.
  std::vector<std::string> Values;
  uint64_t NumData = 0;  // points drawn and pick identifiers taken
  std::string Style;     // "Scatter", "Line", "Candle"; anything else is never drawn
  GLuint vao = 0;
  bool vaoGenerated = false;
  bool instanced = false;  // one instance per point ("Scatter", "Candle")
  uint64_t startuid = 0;   // the first pick identifier
  std::string Name;
  std::array<float, 3> ColorShift{};  // added to 1 to scale red, green, blue
  bool Hide = false;                  // hidden plots are not drawn
  bool outOfMemory = false;           // a series it names found no memory for its upload: no points
  // By channel, the series drawn in place of the named one (a log axis's
  // copy, log_series.h); empty, or null entries, where the named one is.
  std::vector<const DataSeries*> drawn;

  // Prepares the plot once (later calls do nothing): makes the buffers of
  // the series it names, its vertex array with channel k at attribute k + 1
  // (constants with a divisor that never advances, instanced styles one
  // value per instance, lines one per vertex), its point count (the
  // shortest channel; 0 when X names no series) and its identifier range.
  // A channel naming no series prints "No data for <name>" and reads 0. A
  // plot whose channels are all constants has one point. A series whose
  // upload found no memory (DataSeriesArr::outOfMemory) sets outOfMemory,
  // and the plot has no points. Leaves the vertex array bound. Needs a
  // current GL context.
  void SetupVAO(SeriesMap& data);

  // One draw call for the plot's points, by style. Prints "Trying to use
  // Plot without initializing!" before SetupVAO. Needs a current GL context
  // and the program of the plot's stage in use.
  void Draw() const;
};

// The series channel k of plot is drawn from: plot.drawn[k] when set, else
// the series its name stands for in data; null when there is none.
const DataSeries* DrawnSeries(const Plot& plot, const SeriesMap& data, size_t k);

// The next free pick identifier. It starts at 1 and only SetupVAO advances
// it, so plots set up in file order take consecutive ranges.
uint64_t uidcount();

}  // namespace graph
