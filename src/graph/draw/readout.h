// The value readout: with it on (key V, or View.Readout), a pick marks the
// picked point with a small cross and writes its values in the segment
// font in the window's top right corner: the plot's name and the point's
// index, then X and Y, and for candles CY, MinY and MaxY, each value as the
// shortest decimal that reads back as the same single-precision value (a
// time series' value as its date and time, to the precision it holds). The
// cross and the text are drawn over the axes, in the axes' colour, in
// window pixels, so they keep their size whatever the view. They are not
// written to the pick identifiers: a click under them picks what lies
// beneath, the marked point included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/view/view.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace graph {

// Glyph cells of the readout in window pixels: a cell is one unit of the
// font wide and two high, drawn kReadoutUnit pixels per unit.
inline constexpr int kReadoutUnit = 12;
inline constexpr int kReadoutPitch = 16;       // from one cell's left edge to the next
inline constexpr int kReadoutLineHeight = 34;  // from one baseline to the next
inline constexpr int kReadoutMargin = 10;      // from the window's top and right edges
inline constexpr int kReadoutColumns = 20;     // characters per line; longer lines are cut
inline constexpr int kReadoutCrossArm = 10;    // pixels from the cross's centre to each end

// The picked point: where it is in chart coordinates and the text lines.
struct ReadoutMark {
  Vec3 position;
  std::vector<std::string> lines;
  int64_t plot = -1, offset = -1;  // the point marked, so that it can be marked again
};

// What the readout keeps across frames.
struct Readout {
  bool on = false;
  std::optional<ReadoutMark> mark;  // the last pick made while on
  korvo::Vao vao;                   // made at the first draw
  std::vector<float> vertices;      // storage reused from frame to frame
};

// The shortest decimal that reads back as value, in the font's alphabet:
// "150.25", "-0.001", "1E20", "1.5E-7", "INF", "-INF", "NAN".
std::string ShortestDecimal(float value);

// text in the font's alphabet: ASCII letters in capitals, one character
// per UTF-8 sequence (characters the font lacks draw as its low bar).
std::string Capitals(const std::string& text);

// The text of a pick: "<NAME> <index>", then "X <x>", "Y <y>", and for
// candles "CY <cy>", "MINY <low>", "MAXY <high>". values holds the point's
// X, Y and (candles) CY, MinY, MaxY in that order. A value whose entry in
// origins holds a time series' origin is a time (IsoDateTime, time_text.h)
// on two lines, "X 2010-03-14" and "  06:00:05.250"; one that gives no
// time there is written as a number.
std::vector<std::string> ReadoutLines(const std::string& name, int64_t index, const std::vector<float>& values,
                                      const std::vector<std::optional<int64_t>>& origins = {});

// The glyph of a readout character in cell units: char2lines's, and the
// colon of text_glyphs.h, which times need.
std::vector<float> ReadoutGlyph(unsigned char c);

// The mark of point offset of plot plotid: its X, Y, Z as drawn (on a log
// axis log10 of the value, DrawnSeries) and the text, the values read from
// the series as loaded (a channel naming no series reads 0), those of
// chart.Times's series as times.
// Needs a current GL context (values are read back from their buffers).
ReadoutMark MarkOf(const Chart& chart, int64_t plotid, int64_t offset);

// Fills out with the line segments of the mark in clip coordinates (x, y,
// z per vertex, z = 0): the cross where graphxfrm puts the point (left out
// when that is not a finite place), then the text, each line cut to
// kReadoutColumns characters, blanks left empty. dimx and dimy are the
// framebuffer size.
void ReadoutVertices(const ReadoutMark& mark, const Transform& graphxfrm, int dimx, int dimy, std::vector<float>& out);

// V: turns the readout on or off; turning it off forgets the mark.
void ToggleReadout(Readout& readout);

// After a pick: with the readout on, marks the picked point (plotid -1,
// nothing picked, leaves the mark as it is). Needs a current GL context.
void MarkPick(Readout& readout, const Chart& chart, PlotAndOffset picked);

// Draws the mark, if there is one, into the current stage with the lines
// program: the transform uniform is set to the identity, as the vertices
// are in clip coordinates. Draw buffer 1 (the pick identifiers) is masked
// while it draws and unmasked after. Needs a current GL context.
void DrawReadout(Readout& readout, const korvo::Pipeline& pipeline, const Transform& graphxfrm, int dimx, int dimy);

}  // namespace graph
