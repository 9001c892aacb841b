// The legend: with it on (key L, or View.Legend), a box in the window's
// bottom right corner names every plot beside a swatch of its colour, a
// hidden plot's row dimmed (legend_layout.h says where). A click on a row
// shows or hides that plot instead of picking. The box is drawn over the
// axes in the colour buffer only: the pick identifiers stay as the plots
// wrote them, so a click beside the rows picks what lies beneath.
#pragma once

#include <vector>

#include "graph/draw/chart.h"
#include "graph/view/legend_layout.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace graph {

// How much of its brightness a hidden plot's row keeps.
inline constexpr float kLegendDimming = 0.35f;

// What the legend keeps across frames.
struct Legend {
  bool on = false;
  korvo::Vao vao;                // made at the first draw
  std::vector<float> vertices;  // storage reused from frame to frame
};

// The items of the chart's plots in list order: name, colour (LegendColor
// of the finite ranges of the series its R, G and B channels name, a
// channel naming no series counting as 0, and its ColorShift) and Hide.
// Needs no GL context.
std::vector<LegendItem> LegendItems(const Chart& chart);

// L: shows or hides the legend.
void ToggleLegend(Legend& legend);

// A click released without movement at (x, y), screen coordinates, in a
// framebuffer of dimx x dimy: with the legend on and the point on a plot's
// row, flips that plot's Hide and returns true, and the click is then not
// a pick. Otherwise returns false and changes nothing. Needs no GL context.
bool ClickLegend(const Legend& legend, Chart& chart, double x, double y, int dimx, int dimy);

// The outlines and text of a layout in clip coordinates (x, y, z per
// vertex, z = 0), two vertices per segment: first the box's outline, then
// for each row its swatch's outline and its text, blanks left empty. The
// rows of hidden items come last; their first float's index is returned
// (out.size() when none is hidden).
size_t LegendVertices(const LegendLayout& layout, const std::vector<LegendItem>& items, int dimx, int dimy,
                      std::vector<float>& out);

// Draws the legend, when on, into the current stage with the lines
// program: the box cleared to black and each swatch to its plot's colour,
// then the outlines and names in the lines' colour, the hidden plots' rows
// at kLegendDimming of their brightness. Only draw buffer 0 (colour) is
// written. Sets the transform uniform to the identity (the vertices are in
// clip coordinates); the scissor test and blending are off again after it.
// Needs a current GL context.
void DrawLegend(Legend& legend, const korvo::Pipeline& pipeline, const Chart& chart, int dimx, int dimy);

}  // namespace graph
