// The optional top-level record View of the chart configuration: how the
// view starts (fitted to the data, or showing a given range: RangeView in fit.h) and whether
// the value readout starts on. Absent, the view starts as NewChartView and
// the readout off. Decoded with the configuration's key rules and types
// (korvo/json.h). Pure logic, no GL.
#pragma once

#include <span>

#include "korvo/json.h"
#include "korvo/result.h"

namespace graph {

struct ViewConfig {
  bool Fit = false;  // start fitted to the data; the range below is then not used
  float XMin = -1;   // the visible range at start, chart units
  float XMax = 1;
  float YMin = -1;
  float YMax = 1;
  bool Readout = false;  // start with the value readout on
  bool Legend = false;   // start with the legend on
  // Start with a logarithmic x or y axis; its range above is then one of
  // values (log10 taken), or, when its minimum is not above 0, fitted.
  bool LogX = false;
  bool LogY = false;
};

// Field table for the event decoder (korvo/json.h).
std::span<const korvo::JsonField<ViewConfig>> JsonFields(const ViewConfig*);

// Refuses an empty range: "View: empty x range, XMin must be less than
// XMax" (or y, YMin, YMax). The default range passes.
korvo::Status CheckViewConfig(const ViewConfig& config);

}  // namespace graph
