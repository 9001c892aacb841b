// The value readout: its text, its vertices in window pixels, and drawing
// it after the axes.
#include "graph/draw/readout.h"

#include <charconv>
#include <cmath>

#include "graph/data/time_text.h"
#include "graph/draw/seglines.h"
#include "graph/draw/text_glyphs.h"

namespace graph {

namespace {

// The draw buffer of staging's pick identifiers (its attachment 1).
constexpr GLuint kIdDrawBuffer = 1;

// Channel positions in Plot::Values.
constexpr size_t kX = 0, kY = 1, kZ = 2, kCY = 8, kMinY = 9, kMaxY = 10;

// The value of channel k at point offset; 0 for a channel naming no series.
float ValueOf(const Chart& chart, const Plot& plot, size_t k, int64_t offset) {
  if (k >= plot.Values.size()) return 0;
  auto found = chart.Data.find(plot.Values[k]);
  return found == chart.Data.end() ? 0 : found->second->ValueAt(uint64_t(offset));
}

// A window pixel position (from the top left, at the pixel's centre) in
// clip coordinates.
float ClipX(double px, int dimx) { return float((px + 0.5) * 2 / dimx - 1); }
float ClipY(double py, int dimy) { return float(1 - (py + 0.5) * 2 / dimy); }

void AppendText(const std::vector<std::string>& lines, int dimx, int dimy, std::vector<float>& out) {
  const int left = dimx - kReadoutMargin - (kReadoutColumns - 1) * kReadoutPitch - kReadoutUnit;
  for (size_t row = 0; row < lines.size(); ++row) {
    const int baseline = kReadoutMargin + 2 * kReadoutUnit + int(row) * kReadoutLineHeight;
    const std::string& line = lines[row];
    for (size_t column = 0; column < line.size() && column < size_t(kReadoutColumns); ++column) {
      if (line[column] == ' ') continue;
      const std::vector<float> glyph = ReadoutGlyph(static_cast<unsigned char>(line[column]));
      const int cell = left + int(column) * kReadoutPitch;
      for (size_t k = 0; k + 2 < glyph.size(); k += 3) {
        out.push_back(ClipX(cell + double(glyph[k]) * kReadoutUnit, dimx));
        out.push_back(ClipY(baseline - double(glyph[k + 1]) * kReadoutUnit, dimy));
        out.push_back(0);
      }
    }
  }
}

}  // namespace

std::string ShortestDecimal(float value) {
  if (std::isnan(value)) return "NAN";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text;
  // The font has no plus sign, and leading zeros of an exponent say nothing.
  bool exponent = false, leading = false;
  for (const char* c = buffer; c != end; ++c) {
    if (*c == 'e') {
      text += 'E';
      exponent = leading = true;
      continue;
    }
    if (exponent && (*c == '+' || (*c == '0' && leading && c + 1 != end))) continue;
    if (exponent && *c != '-') leading = false;
    text += (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
  }
  return text;
}

std::string Capitals(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continues the character before
    if (c >= 0x80)
      out += '?';
    else
      out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
  }
  return out;
}

std::vector<std::string> ReadoutLines(const std::string& name, int64_t index, const std::vector<float>& values,
                                      const std::vector<std::optional<int64_t>>& origins) {
  static const char* const kLabels[] = {"X", "Y", "CY", "MINY", "MAXY"};
  std::vector<std::string> lines{Capitals(name) + " " + std::to_string(index)};
  for (size_t k = 0; k < values.size() && k < std::size(kLabels); ++k) {
    const std::optional<std::string> time =
        k < origins.size() && origins[k] ? IsoDateTime(*origins[k], values[k]) : std::nullopt;
    if (!time) {
      lines.push_back(std::string(kLabels[k]) + " " + ShortestDecimal(values[k]));
      continue;
    }
    // Date and time on a line each: together they would not fit the lines' width.
    const size_t clock = time->find('T');
    lines.push_back(std::string(kLabels[k]) + " " + time->substr(0, clock));
    lines.push_back("  " + time->substr(clock + 1));
  }
  return lines;
}

std::vector<float> ReadoutGlyph(unsigned char c) { return c == ':' ? TextGlyphLines(U':') : char2lines(c); }

ReadoutMark MarkOf(const Chart& chart, int64_t plotid, int64_t offset) {
  const Plot& plot = chart.Plots[size_t(plotid)];
  std::vector<size_t> shown{kX, kY};
  if (plot.Style == "Candle") shown.insert(shown.end(), {kCY, kMinY, kMaxY});
  std::vector<float> values;
  std::vector<std::optional<int64_t>> origins;
  for (size_t k : shown) {
    values.push_back(ValueOf(chart, plot, k, offset));
    const bool time = k < plot.Values.size() && chart.Times.Holds(plot.Values[k]);
    origins.push_back(time ? std::optional<int64_t>(chart.Times.origin) : std::nullopt);
  }
  auto drawn = [&](size_t k) {
    const DataSeries* series = DrawnSeries(plot, chart.Data, k);
    return series == nullptr ? 0.0f : series->ValueAt(uint64_t(offset));
  };
  return {Vec3{drawn(kX), drawn(kY), ValueOf(chart, plot, kZ, offset)},
          ReadoutLines(plot.Name, offset, values, origins), plotid, offset};
}

void ReadoutVertices(const ReadoutMark& mark, const Transform& graphxfrm, int dimx, int dimy, std::vector<float>& out) {
  out.clear();
  const float v[4] = {mark.position.x, mark.position.y, mark.position.z, 1};
  float clip[4] = {0, 0, 0, 0};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) clip[r] += graphxfrm[4 * c + r] * v[c];
  const float x = clip[0] / clip[3], y = clip[1] / clip[3];
  if (std::isfinite(x) && std::isfinite(y)) {
    const float armx = float(kReadoutCrossArm) * 2 / float(dimx), army = float(kReadoutCrossArm) * 2 / float(dimy);
    out.insert(out.end(), {x - armx, y, 0, x + armx, y, 0, x, y - army, 0, x, y + army, 0});
  }
  AppendText(mark.lines, dimx, dimy, out);
}

void ToggleReadout(Readout& readout) {
  readout.on = !readout.on;
  readout.mark.reset();
}

void MarkPick(Readout& readout, const Chart& chart, PlotAndOffset picked) {
  if (!readout.on || picked.plot < 0) return;
  readout.mark = MarkOf(chart, picked.plot, picked.offset);
}

void DrawReadout(Readout& readout, const korvo::Pipeline& pipeline, const Transform& graphxfrm, int dimx, int dimy) {
  if (!readout.on || !readout.mark) return;
  if (readout.vao.vao == 0) readout.vao = korvo::NewVao();
  ReadoutVertices(*readout.mark, graphxfrm, dimx, dimy, readout.vertices);
  static constexpr Transform kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  readout.vao.Bind();
  glUniformMatrix4fv(pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, kIdentity.data());
  // A failed upload leaves the previous lines; they are drawn all the same.
  (void)readout.vao.AddVbof(1, readout.vertices, 3);
  // The marks leave the pick identifiers as the plots wrote them: the lines
  // program writes "no point" there, and a click on the marked point would
  // find the cross instead of the point.
  glColorMaski(kIdDrawBuffer, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDrawArrays(GL_LINES, 0, GLsizei(readout.vertices.size() / 3));
  glColorMaski(kIdDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace graph
