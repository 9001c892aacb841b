// The chart view: the transform from chart to clip coordinates, its inverse,
// and the operations the controls and the scroll wheel use to move, stretch
// and turn the chart. Single precision throughout, as the axis labels
// depend on the exact rounding.
#include "graph/view/view.h"

#include <cmath>
#include <glm/glm.hpp>
#include <glm/mat4x4.hpp>
#include <limits>

namespace graph {

namespace {

// Below this magnitude of scalex * scaley * scalez the transform counts as
// singular and maps every clip point to NaN. Compared in single precision,
// like all view arithmetic.
constexpr float kSingularDeterminant = 1e-20f;

// Sine and cosine in double from the single-precision angle, rounded back.
float SinOf(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
float CosOf(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }

// The transform as a glm matrix (glm indexes [column][row]).
glm::mat4 Matrix(const ChartView& view) {
  glm::mat4 rotx(1.0f);
  const float ca = CosOf(view.rotupdown), sa = SinOf(view.rotupdown);
  rotx[1][1] = ca;
  rotx[2][1] = -sa;
  rotx[1][2] = sa;
  rotx[2][2] = ca;

  glm::mat4 roty(1.0f);
  const float cb = CosOf(view.roty), sb = SinOf(view.roty);
  roty[0][0] = cb;
  roty[2][0] = sb;
  roty[0][2] = -sb;
  roty[2][2] = cb;

  glm::mat4 scale(1.0f);
  scale[0][0] = view.scalex;
  scale[1][1] = view.scaley;
  scale[2][2] = view.scalez;

  glm::mat4 translate(1.0f);
  translate[3][0] = view.translatex;
  translate[3][1] = view.translatey;
  translate[3][2] = view.translatez;

  // The product starts from the identity: with a NaN angle its zeros turn
  // every entry NaN, where a product starting at rotx would keep the rows
  // that rotx leaves unturned finite.
  return glm::mat4(1.0f) * rotx * roty * scale * translate;
}

}  // namespace

Transform ChartView::GraphXfrm() const {
  const glm::mat4 m = Matrix(*this);
  Transform out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) out[4 * c + r] = m[c][r];
  }
  return out;
}

Vec3 ChartView::Screen2Chart(float x, float y, float z) const {
  // The rotations have determinant 1, so the scales alone decide.
  const float determinant = scalex * scaley * scalez;
  glm::mat4 inverse(0.0f);
  if (!(std::fabs(determinant) < kSingularDeterminant)) inverse = glm::inverse(Matrix(*this));
  const glm::vec4 v = inverse * glm::vec4(x, y, z, 1.0f);
  return Vec3{v.x / v.w, v.y / v.w, v.z / v.w};
}

Vec3 ChartView::Clip2Chart(float x, float y, float z) const {
  const Vec3 matrix = Screen2Chart(x, y, z);
  if (std::isfinite(matrix.x) && std::isfinite(matrix.y) && std::isfinite(matrix.z)) return matrix;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float field : {translatex, translatey, translatez, roty, rotupdown, scalex, scaley, scalez})
    if (!std::isfinite(field)) return Vec3{nan, nan, nan};
  if (scalex == 0 || scaley == 0 || scalez == 0) return Vec3{nan, nan, nan};
  // The turns' transposes, with the transform's own single-precision
  // sines and cosines: first about x, then about y.
  const double ca = CosOf(rotupdown), sa = SinOf(rotupdown);
  const double cb = CosOf(roty), sb = SinOf(roty);
  const double y1 = ca * y + sa * z, z1 = ca * z - sa * y;
  const double x2 = cb * x - sb * z1, z2 = sb * x + cb * z1;
  const Vec3 factors{float(x2 / scalex - translatex), float(y1 / scaley - translatey),
                     float(z2 / scalez - translatez)};
  return Vec3{std::isfinite(matrix.x) ? matrix.x : factors.x, std::isfinite(matrix.y) ? matrix.y : factors.y,
              std::isfinite(matrix.z) ? matrix.z : factors.z};
}

void ChartView::TranslateScreen(float x, float y) {
  const Vec3 base = Clip2Chart(0, 0, 0);
  const Vec3 xvec = Clip2Chart(1, 0, 0);
  const Vec3 yvec = Clip2Chart(0, 1, 0);
  translatex += (xvec.x - base.x) * x + (yvec.x - base.x) * y;
  translatey += (xvec.y - base.y) * x + (yvec.y - base.y) * y;
  translatez += (xvec.z - base.z) * x + (yvec.z - base.z) * y;
}

void ChartView::ScaleScreen(float x, float y) {
  const Vec3 base = Clip2Chart(0, 0, 0);
  const Vec3 xvec = Clip2Chart(1, 0, 0);
  const Vec3 yvec = Clip2Chart(0, 1, 0);
  const float dx = xvec.x - base.x;
  const float dy = yvec.y - base.y;
  // NaN differences count as nonzero, so a NaN view stays NaN.
  scalex = 0;
  if (dx != 0) scalex = (x + 1) / dx;
  if (dy != 0) scaley = (y + 1) / dy;
}

void ChartView::Scale(float x, float y, float z) {
  scalex *= x;
  scaley *= y;
  scalez *= z;
}

void ChartView::RotateScreen(float x, float y) {
  roty += x;
  rotupdown += y;
  if (rotupdown > 1.5f) rotupdown = 1.5f;
  if (rotupdown < -1.5f) rotupdown = -1.5f;
}

ChartView NewChartView() {
  return ChartView{
      .translatex = 0,
      .translatey = 0,
      .translatez = 0,
      .roty = 0,
      .rotupdown = 0,
      .scalex = 1,
      .scaley = 1,
      .scalez = 1,
  };
}

void ScrollView(ChartView& view, double /*xoff*/, double yoff) {
  const float delta = static_cast<float>(std::pow(1.1, yoff));
  view.Scale(delta, delta, delta);
}

}  // namespace graph
