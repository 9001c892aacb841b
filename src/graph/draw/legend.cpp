// The legend: its items from the chart, the click on a row, its vertices
// and drawing it after the axes and the readout.
#include "graph/draw/legend.h"

#include "graph/draw/text_glyphs.h"

namespace graph {

namespace {

// The draw buffer of staging's pick identifiers (its attachment 1).
constexpr GLuint kIdDrawBuffer = 1;

// Channel positions of red, green and blue in Plot::Values.
constexpr size_t kR = 4;

// The centre of window pixel (px, py), counted from the top left, in clip
// coordinates.
float ClipX(double px, int dimx) { return float((px + 0.5) * 2 / dimx - 1); }
float ClipY(double py, int dimy) { return float(1 - (py + 0.5) * 2 / dimy); }

// The outline through the centres of a rectangle's edge pixels.
void AppendOutline(const PixelRect& rect, int dimx, int dimy, std::vector<float>& out) {
  const float l = ClipX(rect.left, dimx), r = ClipX(rect.left + rect.width - 1, dimx);
  const float t = ClipY(rect.top, dimy), b = ClipY(rect.top + rect.height - 1, dimy);
  out.insert(out.end(), {l, t, 0, r, t, 0, r, t, 0, r, b, 0, r, b, 0, l, b, 0, l, b, 0, l, t, 0});
}

void AppendRow(const LegendRow& row, int dimx, int dimy, std::vector<float>& out) {
  if (row.swatch.width > 0) AppendOutline(row.swatch, dimx, dimy, out);
  std::vector<float> glyph;
  for (size_t column = 0; column < row.text.size(); ++column) {
    glyph.clear();
    AppendTextGlyph(row.text[column], glyph);
    const int cell = row.textleft + int(column) * kLegendPitch;
    for (size_t k = 0; k + 2 < glyph.size(); k += 3) {
      out.push_back(ClipX(cell + double(glyph[k]) * kLegendUnit, dimx));
      out.push_back(ClipY(row.baseline - double(glyph[k + 1]) * kLegendUnit, dimy));
      out.push_back(0);
    }
  }
}

bool Hidden(const LegendRow& row, const std::vector<LegendItem>& items) {
  return row.item >= 0 && items[size_t(row.item)].hidden;
}

// Sets the pixels of rect in draw buffer 0 to rgb, opaque.
void ClearRect(const PixelRect& rect, int dimy, const std::array<float, 3>& rgb) {
  glScissor(rect.left, dimy - rect.top - rect.height, rect.width, rect.height);
  const GLfloat rgba[4] = {rgb[0], rgb[1], rgb[2], 1};
  glClearBufferfv(GL_COLOR, 0, rgba);
}

}  // namespace

std::vector<LegendItem> LegendItems(const Chart& chart) {
  std::vector<LegendItem> items;
  for (const Plot& plot : chart.Plots) {
    std::array<FiniteRange, 3> channels;
    for (size_t k = 0; k < 3; ++k) {
      if (kR + k >= plot.Values.size()) continue;
      auto found = chart.Data.find(plot.Values[kR + k]);
      // A channel naming no series reads 0, as in the shaders.
      channels[k] = found == chart.Data.end() ? FiniteRange{0, 0} : found->second->Range();
    }
    items.push_back({plot.Name, LegendColor(channels, plot.ColorShift), plot.Hide});
  }
  return items;
}

void ToggleLegend(Legend& legend) { legend.on = !legend.on; }

bool ClickLegend(const Legend& legend, Chart& chart, double x, double y, int dimx, int dimy) {
  if (!legend.on) return false;
  const int item = LegendItemAt(LayOutLegend(LegendItems(chart), dimx, dimy), x, y);
  if (item < 0) return false;
  chart.Plots[size_t(item)].Hide = !chart.Plots[size_t(item)].Hide;
  return true;
}

size_t LegendVertices(const LegendLayout& layout, const std::vector<LegendItem>& items, int dimx, int dimy,
                      std::vector<float>& out) {
  out.clear();
  if (layout.box.width == 0) return 0;
  AppendOutline(layout.box, dimx, dimy, out);
  for (const LegendRow& row : layout.rows)
    if (!Hidden(row, items)) AppendRow(row, dimx, dimy, out);
  const size_t dimmed = out.size();
  for (const LegendRow& row : layout.rows)
    if (Hidden(row, items)) AppendRow(row, dimx, dimy, out);
  return dimmed;
}

void DrawLegend(Legend& legend, const korvo::Pipeline& pipeline, const Chart& chart, int dimx, int dimy) {
  if (!legend.on) return;
  const std::vector<LegendItem> items = LegendItems(chart);
  const LegendLayout layout = LayOutLegend(items, dimx, dimy);
  if (layout.box.width == 0) return;

  // The box and the swatches: colour only, the clear leaves the other
  // attachments alone.
  glEnable(GL_SCISSOR_TEST);
  ClearRect(layout.box, dimy, {0, 0, 0});
  for (const LegendRow& row : layout.rows) {
    if (row.item < 0) continue;
    std::array<float, 3> rgb = items[size_t(row.item)].color;
    if (Hidden(row, items))
      for (float& channel : rgb) channel *= kLegendDimming;
    ClearRect(row.swatch, dimy, rgb);
  }
  glDisable(GL_SCISSOR_TEST);

  if (legend.vao.vao == 0) legend.vao = korvo::NewVao();
  const size_t dimmed = LegendVertices(layout, items, dimx, dimy, legend.vertices);
  static constexpr Transform kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  legend.vao.Bind();
  glUniformMatrix4fv(pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, kIdentity.data());
  // A failed upload leaves the previous lines; they are drawn all the same.
  (void)legend.vao.AddVbof(1, legend.vertices, 3);
  // The lines program writes "no point" into the identifiers: masked, so
  // that a click beside the rows still finds the point under the box.
  glColorMaski(kIdDrawBuffer, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDrawArrays(GL_LINES, 0, GLsizei(dimmed / 3));
  if (dimmed < legend.vertices.size()) {
    // The hidden rows: the lines' colour scaled by the constant colour.
    glEnablei(GL_BLEND, 0);
    glBlendFunci(0, GL_CONSTANT_COLOR, GL_ZERO);
    glBlendColor(kLegendDimming, kLegendDimming, kLegendDimming, 1);
    glDrawArrays(GL_LINES, GLint(dimmed / 3), GLsizei((legend.vertices.size() - dimmed) / 3));
    glBlendColor(0, 0, 0, 0);
    glBlendFunci(0, GL_ONE, GL_ZERO);
    glDisablei(GL_BLEND, 0);
  }
  glColorMaski(kIdDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace graph
