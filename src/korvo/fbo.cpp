// Framebuffers, their attachments and the pick-identifier read-back.
#include "korvo/fbo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "korvo/err.h"
#include "korvo/print.h"

namespace korvo {

namespace {

// Attachments are built on a unit of their own so that no unit a stage
// samples from loses its binding.
constexpr int kScratchUnit = 42;

// A line or point reaches half its width past its viewport's edge; one
// pixel more covers the rounding of its rim.
int Reach(float width) { return int(std::ceil(std::max(width, 1.0f) / 2)) + 1; }

float CurrentLineWidth() {
  GLfloat linewidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &linewidth);
  return linewidth;
}

int ClampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

PixelRect Union(const std::optional<PixelRect>& a, const PixelRect& b) {
  if (!a) return b;
  return {std::min(a->x0, b.x0), std::min(a->y0, b.y0), std::max(a->x1, b.x1), std::max(a->y1, b.y1)};
}

}  // namespace

Fbo NewFbo(int width, int height) {
  Fbo result;
  result.width = width;
  result.height = height;
  glGenFramebuffers(1, &result.fbo);
  GLfloat pointsizes[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointsizes);
  result.largestPointSize = pointsizes[1];
  DumpErr();
  return result;
}

void Fbo::addTex(int index, GLenum internalformat, GLenum format, GLenum attach) {
  texture made;
  glGenTextures(1, &made.name);
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, made.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalformat), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
  textures[index] = made;
  layouts[index] = Layout{format, width, height};
  clearWhole = true;  // the new attachment holds nothing cleared yet
  DumpErr();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  DumpErr();
  glFramebufferTexture2D(GL_FRAMEBUFFER, attach, GL_TEXTURE_2D, made.name, 0);
  DumpErr();
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Println("framebuffer complete?", glCheckFramebufferStatus(GL_FRAMEBUFFER), "ok=", GL_FRAMEBUFFER_COMPLETE,
            "missing=", GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT);
  }
  DumpErr();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (index < 0) return;

  // Every index up to the largest gets its draw buffer, attached or not,
  // so fragment output location i always lands on attachment i.
  int largest = textures.rbegin()->first;
  std::vector<GLenum> buffers;
  for (int i = 0; i <= largest; ++i) buffers.push_back(GL_COLOR_ATTACHMENT0 + i);
  glDrawBuffers(GLsizei(buffers.size()), buffers.data());
}

void Fbo::AddColorTex(int index) { addTex(index, GL_RGBA, GL_RGBA, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddFloatTex(int index) { addTex(index, GL_RGBA32F, GL_RGBA, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddUint32Tex(int index) { addTex(index, GL_R32UI, GL_RED_INTEGER, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddDepthTex() { addTex(-1, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_DEPTH_ATTACHMENT); }

void Fbo::RenderTarget(int x, int y, int viewportwidth, int viewportheight) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // A viewport GL refuses leaves none recorded: the next clear is whole.
  recordedViewport.reset();
  SetViewport(x, y, viewportwidth, viewportheight);
}

void Fbo::RenderTarget() { RenderTarget(0, 0, width, height); }

void Fbo::SetViewport(int x, int y, int viewportwidth, int viewportheight) {
  glViewport(x, y, viewportwidth, viewportheight);
  // GL refuses a negative size and keeps the viewport it had.
  if (viewportwidth < 0 || viewportheight < 0) return;
  recordedViewport =
      PixelRect{x, y, ClampToInt(int64_t(x) + viewportwidth), ClampToInt(int64_t(y) + viewportheight)};
  RecordViewport(CurrentLineWidth());
}

void Fbo::SetLineWidth(float linewidth) {
  glLineWidth(linewidth);
  if (recordedViewport) RecordViewport(linewidth);
}

void Fbo::RecordViewport(float linewidth) {
  // Points take the size the vertex shader gives them when it may, else
  // the one in force.
  GLfloat pointsize = largestPointSize;
  if (!glIsEnabled(GL_PROGRAM_POINT_SIZE)) glGetFloatv(GL_POINT_SIZE, &pointsize);
  const int reach = Reach(std::max(linewidth, pointsize));
  const PixelRect& viewport = *recordedViewport;
  drawnSinceClear = Union(drawnSinceClear, PixelRect{ClampToInt(int64_t(viewport.x0) - reach),
                                                     ClampToInt(int64_t(viewport.y0) - reach),
                                                     ClampToInt(int64_t(viewport.x1) + reach),
                                                     ClampToInt(int64_t(viewport.y1) + reach)});
}

void Fbo::Clear() {
  std::array<float, 5> values{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, values.data());
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &values[4]);
  // Outside what was drawn, the last clear's values stay: other values, or
  // drawing with a viewport not known here, need the whole target.
  if (clearWhole || !recordedViewport || lastClearValues != values)
    ClearWholeTarget();
  else if (drawnSinceClear)
    ClearRegion(*drawnSinceClear, values);
  lastClearValues = values;
  clearWhole = false;
  // The viewport in force stays; what is drawn next lands in it.
  drawnSinceClear.reset();
  if (recordedViewport) RecordViewport(CurrentLineWidth());
}

void Fbo::ClearWholeTarget() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Draw buffer i is colour attachment i (addTex), so the attachment index
  // names its draw buffer; indices past the driver's limit have none.
  GLint max_draw_buffers = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_draw_buffers);
  static constexpr GLuint zero[4] = {0, 0, 0, 0};
  for (const auto& [index, layout] : layouts)
    if (layout.format == GL_RED_INTEGER && index >= 0 && index < max_draw_buffers)
      glClearBufferuiv(GL_COLOR, index, zero);
}

void Fbo::ClearRegion(const PixelRect& region, const std::array<float, 5>& values) {
  static constexpr GLuint zero[4] = {0, 0, 0, 0};
  // Lines and points at the lower-left edges reach past 0.
  const int x0 = std::max(region.x0, 0);
  const int y0 = std::max(region.y0, 0);
  for (const auto& [index, layout] : layouts) {
    const int x1 = std::min(region.x1, layout.width);
    const int y1 = std::min(region.y1, layout.height);
    if (x0 >= x1 || y0 >= y1) continue;  // all outside this attachment
    GLenum format = layout.format;
    GLenum type = GL_FLOAT;
    const void* data = values.data();
    if (format == GL_RED_INTEGER) {
      type = GL_UNSIGNED_INT;
      data = zero;
    } else if (format == GL_DEPTH_COMPONENT) {
      data = &values[4];
    }
    glClearTexSubImage(textures.at(index).name, 0, x0, y0, 0, x1 - x0, y1 - y0, 1, format, type, data);
  }
}

std::vector<std::uint32_t> Fbo::ReadUint32(int index) const { return ReadUint32Rows(index, 0, height); }

std::vector<std::uint32_t> Fbo::ReadUint32Rows(int index, int firstrow, int rowcount) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  const int first = std::max(firstrow, 0);
  const int end = ClampToInt(std::min<int64_t>(int64_t(firstrow) + rowcount, height));
  if (width <= 0 || end <= first) return {};
  std::vector<std::uint32_t> values(size_t(width) * size_t(end - first));
  // An error pending from before is reported apart from the read's own,
  // which the driver would otherwise drop or fold into the same line.
  DumpErr();
  auto found = textures.find(index);
  GLuint name = found == textures.end() ? 0 : found->second.name;
  glGetTextureSubImage(name, 0, 0, first, 0, width, end - first, 1, GL_RED_INTEGER, GL_UNSIGNED_INT,
                       GLsizei(values.size() * sizeof(std::uint32_t)), values.data());
  DumpErr();
  return values;
}

std::vector<std::uint32_t> Fbo::ReadUint32Rect(int index, int x, int y, int columns, int rows) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  if (columns <= 0 || rows <= 0) return {};
  std::vector<std::uint32_t> values(size_t(columns) * size_t(rows), 0);
  // The part of the rectangle inside the attachment.
  const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t(x) + columns, width);
  const int64_t bottom = std::max<int64_t>(y, 0), top = std::min<int64_t>(int64_t(y) + rows, height);
  if (left >= right || bottom >= top) return values;
  const int64_t partcolumns = right - left, partrows = top - bottom;
  std::vector<std::uint32_t> part(size_t(partcolumns * partrows));
  DumpErr();
  auto found = textures.find(index);
  GLuint name = found == textures.end() ? 0 : found->second.name;
  glGetTextureSubImage(name, 0, int(left), int(bottom), 0, int(partcolumns), int(partrows), 1, GL_RED_INTEGER,
                       GL_UNSIGNED_INT, GLsizei(part.size() * sizeof(std::uint32_t)), part.data());
  DumpErr();
  for (int64_t row = 0; row < partrows; ++row)
    std::copy_n(part.begin() + row * partcolumns, partcolumns,
                values.begin() + ((bottom - y + row) * columns + (left - x)));
  return values;
}

void Fbo::BindChannel(int channel, int unit, GLint filter) const {
  auto found = textures.find(channel);
  texture bound = found == textures.end() ? texture{} : found->second;
  bound.BindTexToUnit(unit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Fbo::BindChannelToUnit(int channel, int unit) const { BindChannel(channel, unit, GL_NEAREST); }

void Fbo::BindChannelToUnitLinear(int channel, int unit) const { BindChannel(channel, unit, GL_LINEAR); }

void RenderTargetScreen() {
  DumpErr();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DumpErr();
}

}  // namespace korvo
