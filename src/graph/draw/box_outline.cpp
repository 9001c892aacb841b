// The box zoom's outline: its vertices in window pixels and drawing it.
#include "graph/draw/box_outline.h"

#include <algorithm>
#include <cmath>

#include "graph/view/view.h"

namespace graph {

namespace {

// The draw buffers of staging's colour and pick identifiers (its
// attachments 0 and 1).
constexpr GLuint kColorDrawBuffer = 0;
constexpr GLuint kIdDrawBuffer = 1;

// Appends the rectangle through pixel columns left..right and rows
// top..bottom (from the window's top left): each side a segment through
// the pixels' centres from the first pixel's outer edge to the last one's,
// so that every pixel of the side, corners included, is drawn once.
void AppendRectangle(double left, double top, double right, double bottom, int dimx, int dimy,
                     std::vector<float>& out) {
  auto x = [dimx](double px) { return float(px * 2 / dimx - 1); };
  auto y = [dimy](double py) { return float(1 - py * 2 / dimy); };
  const float xleft = x(left), xright = x(right + 1), ytop = y(top), ybottom = y(bottom + 1);
  const float xleftmid = x(left + 0.5), xrightmid = x(right + 0.5);
  const float ytopmid = y(top + 0.5), ybottommid = y(bottom + 0.5);
  out.insert(out.end(), {xleft, ytopmid, 0, xright, ytopmid, 0});          // top
  out.insert(out.end(), {xleft, ybottommid, 0, xright, ybottommid, 0});    // bottom
  out.insert(out.end(), {xleftmid, ytop, 0, xleftmid, ybottom, 0});        // left
  out.insert(out.end(), {xrightmid, ytop, 0, xrightmid, ybottom, 0});      // right
}

}  // namespace

bool ShowBoxOutline(BoxOutline& outline, const std::optional<ScreenBox>& box) {
  const bool changed = outline.box != box;
  outline.box = box;
  return changed;
}

void BoxOutlineVertices(const ScreenBox& box, int dimx, int dimy, std::vector<float>& out) {
  out.clear();
  const double left = std::floor(std::min(box.from.x, box.to.x)), right = std::floor(std::max(box.from.x, box.to.x));
  const double top = std::floor(std::min(box.from.y, box.to.y)), bottom = std::floor(std::max(box.from.y, box.to.y));
  AppendRectangle(left, top, right, bottom, dimx, dimy, out);
  AppendRectangle(left - 1, top - 1, right + 1, bottom + 1, dimx, dimy, out);
}

void DrawBoxOutline(BoxOutline& outline, korvo::Pipeline& pipeline, int dimx, int dimy) {
  if (!outline.box) return;
  if (outline.vao.vao == 0) outline.vao = korvo::NewVao();
  BoxOutlineVertices(*outline.box, dimx, dimy, outline.vertices);
  static constexpr Transform kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  outline.vao.Bind();
  glUniformMatrix4fv(pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, kIdentity.data());
  // A failed upload leaves the previous lines; they are drawn all the same.
  (void)outline.vao.AddVbof(1, outline.vertices, 3);
  pipeline.SetLineWidth(1.0f);
  // Only the colour the window shows changes: alpha stays as the plots
  // left it, and the pick identifiers too.
  glColorMaski(kColorDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glColorMaski(kIdDrawBuffer, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_SET);
  glDrawArrays(GL_LINES, 0, 8);
  glLogicOp(GL_CLEAR);
  glDrawArrays(GL_LINES, 8, 8);
  glLogicOp(GL_COPY);
  glDisable(GL_COLOR_LOGIC_OP);
  glColorMaski(kIdDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColorMaski(kColorDrawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace graph
