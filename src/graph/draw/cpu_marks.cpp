// Rasterising the smallest squares and candles on the CPU with the driver's
// rule, in bands of rows on every core.
#include "graph/draw/cpu_marks.h"

#include "graph/draw/cpu_lines.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <new>
#include <string>

#include <immintrin.h>

#include "graph/draw/cpu_bands.h"

namespace graph {

namespace {

// The largest square side drawn here, in pixels; larger ones meet the
// driver's clipping, which is not reproduced.
constexpr double kLargestSide = 64;

// How far beyond the window's middle, in device units (the window spans
// -1..1), a candle's corners may lie; farther ones meet the driver's
// clipping, which is not reproduced.
constexpr float kCandleReach = 2;

// Channels of a plot: X, Y, Z, S, R, G, B, A; candles add CY, MinY, MaxY.
constexpr size_t kSquareChannels = 8;
constexpr size_t kCandleChannels = 11;

using Channel = CpuMarks::Channel;

// Points channel at channel k's values, mapping its buffer unless an
// earlier channel did (plots share series; a buffer is mapped once).
bool MapChannel(const Plot& plot, const SeriesMap& data, size_t k, Channel& channel,
                std::vector<std::pair<GLuint, const float*>>& mapped) {
  const DataSeries* series = DrawnSeries(plot, data, k);
  if (series == nullptr) return true;  // the attribute reads 0
  if (const auto* constant = dynamic_cast<const DataSeriesConst*>(series)) {
    channel.constant = constant->value;
    return true;
  }
  const auto* values = dynamic_cast<const DataSeriesArr*>(series);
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

// value rounded to the nearest whole number by the rounding mode, as
// std::lrint, but inline rather than a library call.
long Round(float value) { return long(_mm_cvtss_si64(_mm_set_ss(value))); }

// The driver's window position in 1/256 pixel, pixel centres at multiples
// of 256: device x to window x in single precision, one fused multiply-add
// as the driver's compiled viewport transform takes it, less half a pixel,
// rounded to the nearest. The rasterising functions are built for
// processors with the instruction (SoftwareDriver asks for one), so that it
// is one instruction, not a library call.
[[gnu::target("fma")]] long Fixed(float device, float half) {
  return Round((std::fma(device, half, half) - 0.5f) * 256.0f);
}

// The first and one past the last pixel whose centre lies in [low, high).
std::pair<long, long> Covered(long low, long high, long size) {
  const long first = (low + 255) >> 8;
  const long end = ((high - 1) >> 8) + 1;
  return {std::max(first, 0L), std::min(end, size)};
}

uint32_t Unorm8(float value) {
  if (!(value > 0.0f)) return 0;
  return uint32_t(Round(std::min(value, 1.0f) * 255.0f));
}

// At a point's index i: whether the pass goes on, asked at every
// kStopCheckPoints-th point.
bool GoesOn(uint64_t i, BandProgress& progress) {
  return i % CpuMarks::kStopCheckPoints != CpuMarks::kStopCheckPoints - 1 || progress.Checkpoint();
}

// The squares of the plot's points first.. end - 1 in drawing order, each
// added to the list of every band its rows meet (bands[band of row]).
[[gnu::target("fma")]] void MakeSquares(const Plot& plot, const Channel* channels, const Transform& m, int dimx,
                                        int dimy, uint64_t first, uint64_t end, const std::vector<uint16_t>& bandOfRow,
                                        std::vector<CpuMarks::Square>* bands) {
  const float halfx = float(dimx) / 2, halfy = float(dimy) / 2;
  const float shift[3] = {plot.ColorShift[0] + 1.0f, plot.ColorShift[1] + 1.0f, plot.ColorShift[2] + 1.0f};
  for (uint64_t i = first; i < end; ++i) {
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
    const CpuMarks::Square square{uint16_t(x0), uint16_t(x1), uint16_t(y0), uint16_t(y1), colour,
                                  uint32_t(plot.startuid + i)};
    for (unsigned band = bandOfRow[size_t(y0)]; band <= bandOfRow[size_t(y1 - 1)]; ++band)
      bands[band].push_back(square);
  }
}

// Writes squares in their order, within rows.
void FillSquares(const std::vector<CpuMarks::Square>& squares, BandRows rows, int dimx, CpuMarks& out) {
  for (const CpuMarks::Square& square : squares) {
    const int y0 = std::max(int(square.y0), rows.first), y1 = std::min(int(square.y1), rows.end);
    for (int row = y0; row < y1; ++row) {
      const size_t at = size_t(row) * size_t(dimx);
      std::fill(&out.colours[at + square.x0], &out.colours[at + square.x1], square.colour);
      std::fill(&out.ids[at + square.x0], &out.ids[at + square.x1], square.id);
    }
  }
}

// A candle's body or wick in device units: the corners' x and y, in any
// order.
struct Rectangle {
  float x0, x1, y0, y1;
};

// What a rectangle of two triangles gives: nothing when a corner is not
// finite (the driver drops such triangles) or when it lies wholly beside
// the window; the covered pixels within rows, written, when its corners
// lie within kCandleReach; otherwise false, as the driver would clip it.
[[gnu::target("fma")]] bool FillRectangle(const Rectangle& r, uint32_t colour, uint32_t id, float halfx,
                                          float halfy, int dimx, int dimy, BandRows rows, CpuMarks& out) {
  if (!std::isfinite(r.x0) || !std::isfinite(r.x1) || !std::isfinite(r.y0) || !std::isfinite(r.y1)) return true;
  const float left = std::min(r.x0, r.x1), right = std::max(r.x0, r.x1);
  const float bottom = std::min(r.y0, r.y1), top = std::max(r.y0, r.y1);
  if (right < -1 || left > 1 || top < -1 || bottom > 1) return true;
  if (left < -kCandleReach || right > kCandleReach || bottom < -kCandleReach || top > kCandleReach) return false;
  const auto [x0, x1] = Covered(Fixed(left, halfx), Fixed(right, halfx), dimx);
  auto [y0, y1] = Covered(Fixed(bottom, halfy), Fixed(top, halfy), dimy);
  y0 = std::max(y0, long(rows.first));
  y1 = std::min(y1, long(rows.end));
  for (long row = y0; row < y1; ++row) {
    const size_t at = size_t(row) * size_t(dimx);
    std::fill(&out.colours[at + x0], &out.colours[at + x1], colour);
    std::fill(&out.ids[at + x0], &out.ids[at + x1], id);
  }
  return true;
}

// The plot's candles in drawing order, each body then wick, with the
// candle program's arithmetic: corners transformed in single precision,
// then the one-pixel offsets added to the right and upper corners (the
// wick's to its lower end), within rows. False, with some candles written,
// when one cannot be drawn here; true, with some written, when the pass
// ended.
[[gnu::target("fma")]] bool RasteriseCandles(const Plot& plot, const Channel* channels, const Transform& m,
                                             int dimx, int dimy, BandRows rows, BandProgress& progress,
                                             CpuMarks& out) {
  const float halfx = float(dimx) / 2, halfy = float(dimy) / 2;
  const float ox = 2.0f / float(dimx), oy = 2.0f / float(dimy);
  const float shift[3] = {plot.ColorShift[0] + 1.0f, plot.ColorShift[1] + 1.0f, plot.ColorShift[2] + 1.0f};
  for (uint64_t i = 0; i < plot.NumData; ++i) {
    if (!GoesOn(i, progress)) [[unlikely]]
      return true;
    const float x = channels[0].At(i), open = channels[1].At(i), close = channels[8].At(i);
    const float cz = (m[10] * channels[2].At(i) + m[14]) / 1000.0f;
    if (!(cz >= -1.0f && cz <= 1.0f)) continue;
    // The shader's max and min give the other value for a NaN.
    const float top = std::fmax(open, close), bottom = std::fmin(open, close);
    const float body = channels[3].At(i) / 2.0f, wick = channels[3].At(i) / 8.0f;
    const float low = channels[9].At(i), high = channels[10].At(i);
    const Rectangle bodyCorners{m[0] * (x - body) + m[12], (m[0] * (x + body) + m[12]) + ox,
                                (m[5] * top + m[13]) + oy, m[5] * bottom + m[13]};
    const Rectangle wickCorners{m[0] * (x - wick) + m[12], (m[0] * (x + wick) + m[12]) + ox,
                                (m[5] * low + m[13]) + oy, m[5] * high + m[13]};
    const bool rising = open < close;
    const float red = rising ? channels[4].At(i) : channels[5].At(i);
    const float green = rising ? channels[5].At(i) : channels[4].At(i);
    const uint32_t colour = Unorm8(red * shift[0]) | Unorm8(green * shift[1]) << 8 |
                            Unorm8(channels[6].At(i) * shift[2]) << 16 | Unorm8(channels[7].At(i)) << 24;
    const uint32_t id = uint32_t(plot.startuid + i);
    if (!FillRectangle(bodyCorners, colour, id, halfx, halfy, dimx, dimy, rows, out)) return false;
    if (!FillRectangle(wickCorners, colour, id, halfx, halfy, dimx, dimy, rows, out)) return false;
  }
  return true;
}

// Whether the driver is a software one whose rounding Fixed reproduces,
// asked once. Its viewport transform is fused only where the processor has
// a fused multiply-add; elsewhere it is left to the draw calls.
bool SoftwareDriver(CpuMarks& storage) {
  if (!storage.softwareDriver) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    storage.softwareDriver = software && __builtin_cpu_supports("fma");
  }
  return *storage.softwareDriver;
}

// The current stage's target when it has a colour and an identifier
// attachment that hold the dimx x dimy window part; null otherwise.
const korvo::Fbo* WindowTarget(const korvo::Pipeline& pipeline, int dimx, int dimy) {
  if (pipeline.At < 0 || size_t(pipeline.At) >= pipeline.Stages.size() || dimx <= 0 || dimy <= 0) return nullptr;
  auto target = pipeline.Fbos.find(pipeline.Stages[pipeline.At].Fbo);
  if (target == pipeline.Fbos.end()) return nullptr;
  const korvo::Fbo& fbo = target->second;
  if (!fbo.textures.contains(0) || !fbo.textures.contains(1)) return nullptr;
  if (dimx > fbo.layouts.at(0).width || dimy > fbo.layouts.at(0).height) return nullptr;
  if (dimx > fbo.layouts.at(1).width || dimy > fbo.layouts.at(1).height) return nullptr;
  return &fbo;
}

// Each window coordinate from its own chart coordinate alone, w 1: the
// shaders' sums then reduce to one product and one sum, as here.
bool Flat(const Transform& m) {
  for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11})
    if (m[k] != 0) return false;
  return m[15] == 1;
}

// Maps perPlot channels of each of storage.plots into storage.channels;
// false when a buffer cannot be read (Unmap all the same).
bool MapPlots(CpuMarks& storage, const SeriesMap& data, size_t perPlot) {
  storage.channels.assign(storage.plots.size() * perPlot, Channel{});
  storage.mapped.clear();
  for (size_t p = 0; p < storage.plots.size(); ++p)
    for (size_t k = 0; k < perPlot; ++k)
      if (!MapChannel(*storage.plots[p], data, k, storage.channels[p * perPlot + k], storage.mapped)) return false;
  return true;
}

void Unmap(CpuMarks& storage) {
  for (const auto& [buffer, values] : storage.mapped)
    if (values != nullptr) glUnmapNamedBuffer(buffer);
  storage.mapped.clear();
}

// The current stage's window target when the CPU can draw this stage: a
// software driver, a stage that clears first or not as asked, and a view
// neither turned nor tilted (m); null otherwise.
const korvo::Fbo* CpuTarget(CpuMarks& storage, const korvo::Pipeline& pipeline, const Transform& m, bool clearing,
                            int dimx, int dimy) {
  // On a hardware driver the draw calls are cheaper than this.
  if (!SoftwareDriver(storage) || !Flat(m)) return nullptr;
  const korvo::Fbo* fbo = WindowTarget(pipeline, dimx, dimy);
  if (fbo == nullptr || pipeline.Stages[pipeline.At].Clearfirst != clearing) return nullptr;
  return fbo;
}

// Uploads the window part drawn here and records that storage holds what
// staging now holds after this stage.
void UploadAndHold(const korvo::Fbo& fbo, CpuMarks& storage, int stage, int dimx, int dimy) {
  glTextureSubImage2D(fbo.textures.at(0).name, 0, 0, 0, dimx, dimy, GL_RGBA, GL_UNSIGNED_BYTE, storage.colours.data());
  glTextureSubImage2D(fbo.textures.at(1).name, 0, 0, 0, dimx, dimy, GL_RED_INTEGER, GL_UNSIGNED_INT,
                      storage.ids.data());
  storage.held = {stage, dimx, dimy, false};
}

// Storage's vectors made to hold staging's window part as the stage before
// left it: kept when they do, cleared when that part is, read back
// otherwise.
void HoldWindow(CpuMarks& storage, const korvo::Fbo& fbo, int stage, int dimx, int dimy) {
  const size_t pixels = size_t(dimx) * size_t(dimy);
  const CpuMarks::Held& held = storage.held;
  const bool known = held.stage == stage - 1 && held.width == dimx && held.height == dimy;
  if (known && !held.cleared && storage.colours.size() == pixels && storage.ids.size() == pixels) return;
  if (known && held.cleared) {
    storage.colours.assign(pixels, 0u);
    storage.ids.assign(pixels, 0u);
    return;
  }
  storage.colours.resize(pixels);
  storage.ids.resize(pixels);
  glGetTextureSubImage(fbo.textures.at(0).name, 0, 0, 0, 0, dimx, dimy, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                       GLsizei(pixels * 4), storage.colours.data());
  glGetTextureSubImage(fbo.textures.at(1).name, 0, 0, 0, 0, dimx, dimy, 1, GL_RED_INTEGER, GL_UNSIGNED_INT,
                       GLsizei(pixels * 4), storage.ids.data());
}

// How a pass of squares ended.
using Pass = PassEnd;

// Draws storage.plots' squares into storage's vectors, kStopCheckPoints
// points of the pass at a time: each thread makes the squares of a part of
// those points, then each band's thread writes the squares that meet its
// rows, in the points' order. The stop is asked on this thread between
// two such rounds. Refused when a list of squares could not grow.
Pass SquaresInBands(CpuMarks& storage, const Transform& m, int dimx, int dimy) {
  const unsigned bands = BandCount(storage.bands, dimy);
  storage.bandOfRow.resize(size_t(dimy));
  for (unsigned band = 0; band < bands; ++band) {
    const BandRows rows = RowsOfBand(band, bands, dimy);
    std::fill(storage.bandOfRow.begin() + rows.first, storage.bandOfRow.begin() + rows.end, uint16_t(band));
  }
  // List (part, band) at part * bands + band.
  std::vector<std::vector<CpuMarks::Square>>& lists = storage.squares;
  lists.resize(size_t(bands) * bands);
  storage.colours.resize(size_t(dimx) * size_t(dimy));
  storage.ids.resize(size_t(dimx) * size_t(dimy));
  uint64_t points = 0;
  for (const Plot* plot : storage.plots) points += plot->NumData;

  std::atomic<bool> refused{false};
  for (uint64_t first = 0;; first += CpuMarks::kStopCheckPoints) {
    if (first > 0 && storage.stop && storage.stop()) return Pass::Stopped;
    const uint64_t end = std::min(points, first + CpuMarks::kStopCheckPoints);
    for (auto& list : lists) list.clear();
    RunOnThreads(bands, [&](unsigned part) {
      // Points [from, to) of the pass, plot by plot.
      const uint64_t from = first + (end - first) * part / bands, to = first + (end - first) * (part + 1) / bands;
      uint64_t start = 0;  // the pass's index of the plot's first point
      try {
        for (size_t p = 0; p < storage.plots.size(); start += storage.plots[p]->NumData, ++p) {
          const uint64_t count = storage.plots[p]->NumData;
          if (to <= start || from >= start + count) continue;
          MakeSquares(*storage.plots[p], &storage.channels[p * kSquareChannels], m, dimx, dimy,
                      std::max(from, start) - start, std::min(to, start + count) - start, storage.bandOfRow,
                      &lists[size_t(part) * bands]);
        }
      } catch (const std::bad_alloc&) {
        refused = true;
      }
    });
    if (refused) return Pass::Refused;
    RunOnThreads(bands, [&](unsigned band) {
      const BandRows rows = RowsOfBand(band, bands, dimy);
      if (first == 0) {
        const size_t from = size_t(rows.first) * size_t(dimx), to = size_t(rows.end) * size_t(dimx);
        std::fill(storage.colours.begin() + from, storage.colours.begin() + to, 0u);
        std::fill(storage.ids.begin() + from, storage.ids.begin() + to, 0u);
      }
      for (unsigned part = 0; part < bands; ++part) FillSquares(lists[size_t(part) * bands + band], rows, dimx, storage);
    });
    if (end >= points) return Pass::Drawn;
  }
}

}  // namespace

bool DrawSquaresOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy) {
  const Transform m = chart.View.GraphXfrm();
  const korvo::Fbo* fbo = CpuTarget(storage, pipeline, m, true, dimx, dimy);
  if (fbo == nullptr) return false;

  std::vector<const Plot*>& plots = storage.plots;
  plots.clear();
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    if (plot.Style != "Scatter" || !plot.vaoGenerated || plot.Values.size() < kSquareChannels) return false;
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
  const bool mapped = MapPlots(storage, chart.Data, kSquareChannels);
  const Pass pass = mapped ? SquaresInBands(storage, m, dimx, dimy) : Pass::Refused;
  Unmap(storage);
  if (pass != Pass::Drawn) storage.held = {};
  if (pass == Pass::Refused) return false;
  // A pass that stop ended leaves staging as it was, and the frame unshown.
  if (pass == Pass::Stopped) return true;
  UploadAndHold(*fbo, storage, pipeline.At, dimx, dimy);
  return true;
}

bool DrawCandlesOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy) {
  const Transform m = chart.View.GraphXfrm();
  // A clearing stage is left to the squares' rule of what it holds.
  const korvo::Fbo* fbo = CpuTarget(storage, pipeline, m, false, dimx, dimy);
  if (fbo == nullptr) return false;

  std::vector<const Plot*>& plots = storage.plots;
  plots.clear();
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    if (plot.Style != "Candle" || !plot.vaoGenerated || plot.Values.size() < kCandleChannels) return false;
    plots.push_back(&plot);
  }
  if (plots.empty()) return false;

  const bool mapped = MapPlots(storage, chart.Data, kCandleChannels);
  PassEnd end = PassEnd::Refused;
  if (mapped) {
    HoldWindow(storage, *fbo, pipeline.At, dimx, dimy);
    end = DrawInBands(BandCount(storage.bands, dimy), dimy, storage.stop, [&](BandRows rows, BandProgress& progress) {
      for (size_t p = 0; p < plots.size() && !progress.Ended(); ++p)
        if (!RasteriseCandles(*plots[p], &storage.channels[p * kCandleChannels], m, dimx, dimy, rows, progress,
                              storage))
          return false;
      return true;
    });
  }
  Unmap(storage);
  // The vectors may hold candles the driver is about to draw instead, or
  // a pass that stop ended, whose frame is not shown.
  if (end != PassEnd::Drawn) storage.held = {};
  if (end == PassEnd::Stopped) return true;
  if (end == PassEnd::Refused) return false;
  UploadAndHold(*fbo, storage, pipeline.At, dimx, dimy);
  return true;
}

bool DrawLinesOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy) {
  const Transform m = chart.View.GraphXfrm();
  const korvo::Fbo* fbo = CpuTarget(storage, pipeline, m, false, dimx, dimy);
  if (fbo == nullptr) return false;
  GLfloat linewidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &linewidth);

  std::vector<const Plot*>& plots = storage.plots;
  plots.clear();
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    if (plot.Style != "Line" || !plot.vaoGenerated || plot.Values.size() < kSquareChannels) return false;
    plots.push_back(&plot);
  }
  if (plots.empty()) return false;

  LinesDrawn drawn = MapPlots(storage, chart.Data, kSquareChannels) ? LinesDrawn::Whole : LinesDrawn::NotExact;
  for (size_t p = 0; p < plots.size(); ++p)
    if (!LinesDrawable(&storage.channels[p * kSquareChannels], linewidth)) drawn = LinesDrawn::NotExact;
  if (drawn == LinesDrawn::Whole) {
    HoldWindow(storage, *fbo, pipeline.At, dimx, dimy);
    const unsigned bands = BandCount(storage.bands, dimy);
    storage.lineCovers.resize(bands);
    const PassEnd end = DrawInBands(bands, dimy, storage.stop, [&](BandRows rows, BandProgress& progress) {
      LineCover& cover = storage.lineCovers[BandOfRows(rows, bands, dimy)];
      cover.Reset(dimx, rows.end - rows.first);
      const LineBand band{storage.colours.data(), storage.ids.data(), dimx, dimy, rows.first, rows.end, &cover};
      const auto stop = [&progress] { return !progress.Checkpoint(); };
      // Backwards, last plot first: a pixel once written is final, and a
      // segment under later ones costs next to nothing.
      for (size_t p = plots.size(); p > 0 && !progress.Ended(); --p)
        if (RasteriseLines(*plots[p - 1], &storage.channels[(p - 1) * kSquareChannels], m, linewidth, 0,
                           plots[p - 1]->NumData, band, stop) == LinesDrawn::NotExact)
          return false;
      return true;
    });
    drawn = end == PassEnd::Drawn     ? LinesDrawn::Whole
            : end == PassEnd::Stopped ? LinesDrawn::Stopped
                                      : LinesDrawn::NotExact;
  }
  Unmap(storage);
  if (drawn != LinesDrawn::Whole) {
    // The vectors may hold segments the driver is about to draw instead,
    // or the frame is abandoned.
    storage.held = {};
    return drawn == LinesDrawn::Stopped;
  }
  UploadAndHold(*fbo, storage, pipeline.At, dimx, dimy);
  return true;
}

void NoteDriverStage(CpuMarks& storage, const korvo::Pipeline& pipeline, bool drew, int dimx, int dimy) {
  const bool valid = pipeline.At >= 0 && size_t(pipeline.At) < pipeline.Stages.size();
  CpuMarks::Held& held = storage.held;
  if (drew || !valid) {
    held = {};
  } else if (pipeline.Stages[pipeline.At].Clearfirst) {
    held = {pipeline.At, dimx, dimy, true};
  } else if (held.stage == pipeline.At - 1 && held.width == dimx && held.height == dimy) {
    held.stage = pipeline.At;
  } else {
    held = {};
  }
}

}  // namespace graph
