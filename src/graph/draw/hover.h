// The values under the cursor: with the readout on and no mouse button
// held, the nearest point of each visible plot within kHoverReach pixels of
// the cursor is listed in the top right corner, below the readout's mark,
// in the readout's font, each plot's lines in the colour its point is drawn
// in: the plot's name and the point's index, then its values as the
// readout writes them. The points are found in the pick identifiers of the
// frame on screen, read back around the cursor only; nothing is printed and
// no plot is hidden or shown. Like the readout's mark, the text writes no
// pick identifiers, so it never changes what a later search or click finds.
//
// The frame loop, per iteration, after the controls and the pick:
//   reasons.hover = UpdateHover(scene.hover, chart, pipeline, readout, input, mouse, dimx, dimy);
//   ... draw when NeedsRedraw (DrawFrame calls DrawHover) ...
//   HoverSearchDue(scene.hover) ? poll the events : wait for them;
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/draw/readout.h"
#include "graph/view/controls.h"
#include "graph/view/nearest_ids.h"
#include "korvo/fbo.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace graph {

// One plot's part of the list: its text lines and the colour its point is
// drawn in (red, green, blue, 0 to 1 as the shaders compute them).
struct HoverEntry {
  std::vector<std::string> lines;
  std::array<float, 3> colour{};
  bool operator==(const HoverEntry&) const = default;
};

// What the values under the cursor keep across iterations.
struct Hover {
  std::vector<HoverEntry> shown;  // what the frame on screen lists, or the next frame will
  // Where the last search looked, on the ids of the frame on screen; none
  // until the first search.
  std::optional<CursorPosition> searchedat;
  // A frame was drawn since that search (its ids may differ): search again
  // even where the cursor rests.
  bool searchdue = false;
  korvo::Vao vao;  // made at the first draw
  std::vector<float> x, y, red, green, blue, alpha;  // vertex storage reused from frame to frame
};

// The kHoverSide x kHoverSide identifiers around the cursor's pixel in
// attachment 1 of staging, in the order NearestPerPlot takes them. cursor
// is in screen coordinates from the window's top left, taken as
// framebuffer pixels (as a pick takes them); pixels outside the dimx x dimy
// framebuffer read 0. Reads back only that square (ReadUint32Rect). Needs a
// current GL context.
std::vector<uint32_t> IdsAround(const korvo::Fbo& staging, CursorPosition cursor, int dimx, int dimy);

// The nearest point of each visible plot of chart around cursor, on the
// frame on screen: NearestPerPlot over IdsAround, with the plots' pick
// identifier ranges (Hide counts as hidden). Nothing when the cursor lies
// outside the framebuffer or the pipeline has no "staging" buffer. Needs
// a current GL context.
std::vector<NearPoint> PointsNearCursor(const Chart& chart, const korvo::Pipeline& pipeline, CursorPosition cursor,
                                        int dimx, int dimy);

// The entry of point offset of plot plotid: MarkOf's lines, and the
// colour of the point as drawn: its R, G and B (a candle that does not
// close above its opening swaps red and green, as its shader does), each
// times 1 plus the plot's ColorShift. Needs a current GL context.
HoverEntry HoverEntryOf(const Chart& chart, int64_t plotid, int64_t offset);

// One iteration: with the readout on and neither mouse button held, asks
// input for the cursor and, where it moved since the last search or a
// frame was drawn since, searches again (PointsNearCursor) and takes the
// entries of the points found; otherwise (readout off, a button held) the
// list is empty. Returns true when the list differs from hover.shown, which
// then takes it: a frame must be drawn to show it. Needs a current GL
// context.
bool UpdateHover(Hover& hover, const Chart& chart, const korvo::Pipeline& pipeline, const Readout& readout,
                 InputSource& input, const MouseState& mouse, int dimx, int dimy);

// True when a frame was drawn with the readout on since the last search:
// the loop should search again before it waits for events.
bool HoverSearchDue(const Hover& hover);

// Fills hover's vertex storage with the glyph segments of entries in clip
// coordinates, one vertex per x, y and colour: the readout's cells from
// text row firstrow down (kReadoutColumns characters per line, blanks
// left empty), each entry's lines in its colour. dimx and dimy are the
// framebuffer size.
void HoverVertices(const std::vector<HoverEntry>& entries, int firstrow, int dimx, int dimy, Hover& hover);

// Draws hover.shown with the readout on, below the readout's mark, into
// the current stage (staging) with the line plots' program "graphlines",
// which takes the colour per vertex; the current stage's program is made
// current again after. Draw buffer 1 (the pick identifiers) is masked
// while it draws; without that program nothing is drawn. Marks the search
// as due when the readout is on. Needs a current GL context.
void DrawHover(Hover& hover, const korvo::Pipeline& pipeline, const Readout& readout, int dimx, int dimy);

}  // namespace graph
