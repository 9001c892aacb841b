// The values under the cursor: the read-back around the cursor, the list's
// entries, and drawing them after the readout's mark.
#include "graph/draw/hover.h"

#include <cctype>
#include <cmath>

namespace graph {

namespace {

// The draw buffer of staging's pick identifiers (its attachment 1).
constexpr GLuint kIdDrawBuffer = 1;

// Channel positions in Plot::Values.
constexpr size_t kY = 1, kR = 4, kG = 5, kB = 6, kCY = 8;

// The value of channel k at point offset; 0 for a channel naming no series,
// as the shaders read it.
float ChannelAt(const Chart& chart, const Plot& plot, size_t k, int64_t offset) {
  if (k >= plot.Values.size()) return 0;
  auto found = chart.Data.find(plot.Values[k]);
  return found == chart.Data.end() ? 0 : found->second->ValueAt(uint64_t(offset));
}

// A window pixel position (from the top left, at the pixel's centre) in
// clip coordinates, as the readout places its text.
float ClipX(double px, int dimx) { return float((px + 0.5) * 2 / dimx - 1); }
float ClipY(double py, int dimy) { return float(1 - (py + 0.5) * 2 / dimy); }

bool SamePlace(const std::optional<CursorPosition>& a, CursorPosition b) { return a && a->x == b.x && a->y == b.y; }

}  // namespace

std::vector<uint32_t> IdsAround(const korvo::Fbo& staging, CursorPosition cursor, int dimx, int dimy) {
  std::vector<uint32_t> ids(size_t(kHoverSide) * kHoverSide, 0);
  const double column = std::floor(cursor.x), rowfromtop = std::floor(cursor.y);
  if (!(column >= 0 && column < dimx && rowfromtop >= 0 && rowfromtop < dimy)) return ids;
  // Rows of the attachment count from the bottom.
  const int x = int(column) - kHoverReach, y = dimy - 1 - int(rowfromtop) - kHoverReach;
  ids = staging.ReadUint32Rect(1, x, y, kHoverSide, kHoverSide);
  // Beyond the framebuffer staging holds nothing of this frame.
  for (int row = 0; row < kHoverSide; ++row)
    for (int col = 0; col < kHoverSide; ++col)
      if (x + col >= dimx || y + row >= dimy) ids[size_t(row) * kHoverSide + size_t(col)] = 0;
  return ids;
}

std::vector<NearPoint> PointsNearCursor(const Chart& chart, const korvo::Pipeline& pipeline, CursorPosition cursor,
                                        int dimx, int dimy) {
  const double column = std::floor(cursor.x), rowfromtop = std::floor(cursor.y);
  if (!(column >= 0 && column < dimx && rowfromtop >= 0 && rowfromtop < dimy)) return {};
  auto staging = pipeline.Fbos.find("staging");
  if (staging == pipeline.Fbos.end()) return {};
  std::vector<IdRange> ranges;
  ranges.reserve(chart.Plots.size());
  for (const Plot& plot : chart.Plots) ranges.push_back({plot.startuid, plot.NumData, !plot.Hide});
  return NearestPerPlot(IdsAround(staging->second, cursor, dimx, dimy), ranges);
}

HoverEntry HoverEntryOf(const Chart& chart, int64_t plotid, int64_t offset) {
  const Plot& plot = chart.Plots[size_t(plotid)];
  float red = ChannelAt(chart, plot, kR, offset), green = ChannelAt(chart, plot, kG, offset);
  const float blue = ChannelAt(chart, plot, kB, offset);
  if (plot.Style == "Candle" && !(ChannelAt(chart, plot, kY, offset) < ChannelAt(chart, plot, kCY, offset)))
    std::swap(red, green);
  return {MarkOf(chart, plotid, offset).lines,
          {red * (plot.ColorShift[0] + 1), green * (plot.ColorShift[1] + 1), blue * (plot.ColorShift[2] + 1)}};
}

bool UpdateHover(Hover& hover, const Chart& chart, const korvo::Pipeline& pipeline, const Readout& readout,
                 InputSource& input, const MouseState& mouse, int dimx, int dimy) {
  std::vector<HoverEntry> entries;
  if (readout.on && !mouse.buttonstatus && !mouse.rightbuttonstatus) {
    const CursorPosition cursor = input.Cursor();
    // The cursor rests on the frame it was searched on: nothing can differ.
    if (!hover.searchdue && SamePlace(hover.searchedat, cursor)) return false;
    hover.searchedat = cursor;
    for (const NearPoint& point : PointsNearCursor(chart, pipeline, cursor, dimx, dimy))
      entries.push_back(HoverEntryOf(chart, point.plot, point.offset));
  } else {
    hover.searchedat.reset();
  }
  hover.searchdue = false;
  if (entries == hover.shown) return false;
  hover.shown = std::move(entries);
  return true;
}

bool HoverSearchDue(const Hover& hover) { return hover.searchdue; }

void HoverVertices(const std::vector<HoverEntry>& entries, int firstrow, int dimx, int dimy, Hover& hover) {
  for (std::vector<float>* list : {&hover.x, &hover.y, &hover.red, &hover.green, &hover.blue, &hover.alpha})
    list->clear();
  const int left = dimx - kReadoutMargin - (kReadoutColumns - 1) * kReadoutPitch - kReadoutUnit;
  int row = firstrow;
  for (const HoverEntry& entry : entries) {
    for (const std::string& line : entry.lines) {
      const int baseline = kReadoutMargin + 2 * kReadoutUnit + row * kReadoutLineHeight;
      for (size_t column = 0; column < line.size() && column < size_t(kReadoutColumns); ++column) {
        if (line[column] == ' ') continue;
        // The readout's font has capitals only: a name's lower-case letters
        // are drawn as capitals rather than left blank.
        const std::vector<float> glyph =
            ReadoutGlyph(static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(line[column]))));
        const int cell = left + int(column) * kReadoutPitch;
        for (size_t k = 0; k + 2 < glyph.size(); k += 3) {
          hover.x.push_back(ClipX(cell + double(glyph[k]) * kReadoutUnit, dimx));
          hover.y.push_back(ClipY(baseline - double(glyph[k + 1]) * kReadoutUnit, dimy));
          hover.red.push_back(entry.colour[0]);
          hover.green.push_back(entry.colour[1]);
          hover.blue.push_back(entry.colour[2]);
          hover.alpha.push_back(1);
        }
      }
      ++row;
    }
  }
}

void DrawHover(Hover& hover, const korvo::Pipeline& pipeline, const Readout& readout, int dimx, int dimy) {
  // This frame's identifiers may differ from the ones searched.
  hover.searchdue = readout.on;
  if (!readout.on || hover.shown.empty()) return;
  auto lines = pipeline.Shaders.find("graphlines");
  if (lines == pipeline.Shaders.end() || lines->second.program == 0) return;
  if (hover.vao.vao == 0) hover.vao = korvo::NewVao();
  const int firstrow = readout.mark ? int(readout.mark->lines.size()) : 0;
  HoverVertices(hover.shown, firstrow, dimx, dimy, hover);

  // The line plots' program takes x, y and the colour per vertex; the
  // vertices are in clip coordinates and the colour as drawn already.
  lines->second.Use();
  static constexpr Transform kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUniformMatrix4fv(glGetUniformLocation(lines->second.program, "graphxfrm"), 1, GL_FALSE, kIdentity.data());
  glUniform3f(glGetUniformLocation(lines->second.program, "colorshift"), 0, 0, 0);
  hover.vao.Bind();
  // A failed upload leaves the previous lines; they are drawn all the same.
  (void)hover.vao.AddVbof(1, hover.x, 1);
  (void)hover.vao.AddVbof(2, hover.y, 1);
  (void)hover.vao.AddVbof(5, hover.red, 1);
  (void)hover.vao.AddVbof(6, hover.green, 1);
  (void)hover.vao.AddVbof(7, hover.blue, 1);
  (void)hover.vao.AddVbof(8, hover.alpha, 1);
  // The list leaves the pick identifiers as the plots wrote them, so that
  // it never hides a point from a search or a click.
  glColorMaski(kIdDrawBuffer, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDrawArrays(GL_LINES, 0, GLsizei(hover.x.size()));
  glColorMaski(kIdDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (pipeline.At >= 0 && size_t(pipeline.At) < pipeline.Stages.size()) {
    auto current = pipeline.Shaders.find(pipeline.Stages[size_t(pipeline.At)].Shader);
    if (current != pipeline.Shaders.end()) current->second.Use();
  }
}

}  // namespace graph
