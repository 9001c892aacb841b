// Rasterising the smallest squares on the CPU with the driver's rule.
#include "graph/draw/cpu_squares.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace graph {

namespace {

// The largest square side drawn here, in pixels; larger ones meet the
// driver's clipping, which is not reproduced.
constexpr double kLargestSide = 64;

using Channel = CpuSquares::Channel;

// Points channel at channel k's values, mapping its buffer unless an
// earlier channel did (plots share series; a buffer is mapped once).
bool MapChannel(const Plot& plot, const SeriesMap& data, size_t k, Channel& channel,
                std::vector<std::pair<GLuint, const float*>>& mapped) {
  auto found = data.find(plot.Values[k]);
  if (found == data.end()) return true;  // the attribute reads 0
  if (const auto* constant = dynamic_cast<const DataSeriesConst*>(found->second.get())) {
    channel.constant = constant->value;
    return true;
  }
  const auto* values = dynamic_cast<const DataSeriesArr*>(found->second.get());
  if (values == nullptr || !values->vboGenerated || values->uploaded < plot.NumData) return false;
  if (values->uploaded == 0) return true;
  auto at = std::find_if(mapped.begin(), mapped.end(), [&](const auto& entry) { return entry.first == values->vbo; });
  if (at == mapped.end()) {
    mapped.emplace_back(values->vbo, static_cast<const float*>(glMapNamedBufferRange(
                                         values->vbo, 0, GLsizeiptr(values->uploaded * sizeof(float)), GL_MAP_READ_BIT)));
    at = mapped.end() - 1;
  }
  channel.values = at->second;
  return channel.values != nullptr;
}

// The driver's window position in 1/256 pixel, pixel centres at multiples
// of 256: device x to window x in single precision, less half a pixel,
// rounded to the nearest.
long Fixed(float device, float half) { return std::lrint((device * half + half - 0.5f) * 256.0f); }

// The first and one past the last pixel whose centre lies in [low, high).
std::pair<long, long> Covered(long low, long high, long size) {
  const long first = (low + 255) >> 8;
  const long end = ((high - 1) >> 8) + 1;
  return {std::max(first, 0L), std::min(end, size)};
}

uint32_t Unorm8(float value) {
  if (!(value > 0.0f)) return 0;
  return uint32_t(std::lrint(std::min(value, 1.0f) * 255.0f));
}

// The plot's points in drawing order, later ones covering earlier ones:
// false when out.stop ended the pass.
bool Rasterise(const Plot& plot, const Channel* channels, const Transform& m, int dimx, int dimy,
               CpuSquares& out) {
  const float halfx = float(dimx) / 2, halfy = float(dimy) / 2;
  const float shift[3] = {plot.ColorShift[0] + 1.0f, plot.ColorShift[1] + 1.0f, plot.ColorShift[2] + 1.0f};
  for (uint64_t i = 0; i < plot.NumData; ++i) {
    if (i % CpuSquares::kStopCheckPoints == CpuSquares::kStopCheckPoints - 1 && out.stop && out.stop()) [[unlikely]]
      return false;
    const float x = channels[0].At(i), y = channels[1].At(i), z = channels[2].At(i);
    const float cx = m[0] * x + m[12];
    const float cy = m[5] * y + m[13];
    const float cz = (m[10] * z + m[14]) / 1000.0f;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(cz >= -1.0f && cz <= 1.0f)) continue;
    const float h = std::max(channels[3].At(i), 1.0f / 256.0f);
    // Far outside the window nothing is drawn, and the window position
    // would not fit the fixed-point range.
    if (cx - h > 2 || cx + h < -2 || cy - h > 2 || cy + h < -2) continue;
    const auto [x0, x1] = Covered(Fixed(cx + -h, halfx), Fixed(cx + h, halfx), dimx);
    const auto [y0, y1] = Covered(Fixed(cy + -h, halfy), Fixed(cy + h, halfy), dimy);
    if (x0 >= x1 || y0 >= y1) continue;
    const uint32_t colour = Unorm8(channels[4].At(i) * shift[0]) | Unorm8(channels[5].At(i) * shift[1]) << 8 |
                            Unorm8(channels[6].At(i) * shift[2]) << 16 | Unorm8(channels[7].At(i)) << 24;
    const uint32_t id = uint32_t(plot.startuid + i);
    for (long row = y0; row < y1; ++row) {
      const size_t at = size_t(row) * size_t(dimx);
      std::fill(&out.colours[at + x0], &out.colours[at + x1], colour);
      std::fill(&out.ids[at + x0], &out.ids[at + x1], id);
    }
  }
  return true;
}

}  // namespace

bool DrawSquaresOnCpu(CpuSquares& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy) {
  // On a hardware driver the draw calls are cheaper than this.
  if (!storage.softwareDriver) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    storage.softwareDriver = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
  }
  if (!*storage.softwareDriver) return false;
  if (pipeline.At < 0 || size_t(pipeline.At) >= pipeline.Stages.size()) return false;
  const korvo::Pipestage& stage = pipeline.Stages[pipeline.At];
  auto target = pipeline.Fbos.find(stage.Fbo);
  if (!stage.Clearfirst || target == pipeline.Fbos.end() || dimx <= 0 || dimy <= 0) return false;
  const korvo::Fbo& fbo = target->second;
  if (!fbo.textures.contains(0) || !fbo.textures.contains(1)) return false;
  if (dimx > fbo.layouts.at(0).width || dimy > fbo.layouts.at(0).height) return false;
  if (dimx > fbo.layouts.at(1).width || dimy > fbo.layouts.at(1).height) return false;

  // Each window coordinate from its own chart coordinate alone, w 1: the
  // shader's sums then reduce to one product and one sum, as here.
  const Transform m = chart.View.GraphXfrm();
  for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11}) if (m[k] != 0) return false;
  if (m[15] != 1) return false;

  std::vector<const Plot*>& plots = storage.plots;
  plots.clear();
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    if (plot.Style != "Scatter" || !plot.vaoGenerated || plot.Values.size() < 8) return false;
    const DataSeries* size = chart.Data.contains(plot.Values[3]) ? chart.Data.at(plot.Values[3]).get() : nullptr;
    double largest = 0;
    if (size) {
      const auto* values = dynamic_cast<const DataSeriesArr*>(size);
      if (values && !values->order.finite) return false;
      const auto* constant = dynamic_cast<const DataSeriesConst*>(size);
      if (constant && !std::isfinite(constant->value)) return false;
      if (!size->Range().Empty()) largest = size->Range().max;
    }
    if (std::max(largest, 1.0 / 256) * std::max(dimx, dimy) > kLargestSide) return false;
    plots.push_back(&plot);
  }
  if (plots.empty()) return false;  // nothing to draw: no upload either

  // Every channel mapped before anything is drawn: a buffer that cannot be
  // read here leaves the stage to the draw calls.
  std::vector<Channel>& channels = storage.channels;
  channels.assign(plots.size() * 8, Channel{});
  storage.mapped.clear();
  bool mapped = true;
  for (size_t p = 0; p < plots.size() && mapped; ++p)
    for (size_t k = 0; k < 8 && mapped; ++k)
      mapped = MapChannel(*plots[p], chart.Data, k, channels[p * 8 + k], storage.mapped);
  bool whole = true;
  if (mapped) {
    storage.colours.assign(size_t(dimx) * size_t(dimy), 0u);
    storage.ids.assign(size_t(dimx) * size_t(dimy), 0u);
    for (size_t p = 0; p < plots.size() && whole; ++p)
      whole = Rasterise(*plots[p], &channels[p * 8], m, dimx, dimy, storage);
  }
  for (const auto& [buffer, values] : storage.mapped)
    if (values != nullptr) glUnmapNamedBuffer(buffer);
  if (!mapped) return false;
  if (!whole) return true;
  glTextureSubImage2D(fbo.textures.at(0).name, 0, 0, 0, dimx, dimy, GL_RGBA, GL_UNSIGNED_BYTE, storage.colours.data());
  glTextureSubImage2D(fbo.textures.at(1).name, 0, 0, 0, dimx, dimy, GL_RED_INTEGER, GL_UNSIGNED_INT,
                      storage.ids.data());
  return true;
}

}  // namespace graph
