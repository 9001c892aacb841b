// The chart view: transform layout and order, the inverse with its singular
// case, the inverse that also takes views beyond it, and the operations
// that move, stretch, turn and scroll the view.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <vector>

#include "graph/view/view.h"

namespace {

using graph::ChartView;
using graph::NewChartView;
using graph::Vec3;

// Where the transform puts a chart point: column-major 4 x 4 on (x, y, z, 1).
Vec3 ClipOf(const ChartView& view, Vec3 p) {
  const graph::Transform m = view.GraphXfrm();
  auto row = [&](int r) { return m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r]; };
  return Vec3{row(0), row(1), row(2)};
}

// A view with every field away from its default.
ChartView TurnedView() {
  ChartView view = NewChartView();
  view.translatex = 0.4f;
  view.translatey = -1.2f;
  view.translatez = 0.7f;
  view.roty = 0.6f;
  view.rotupdown = -0.3f;
  view.scalex = 2.5f;
  view.scaley = 0.5f;
  view.scalez = 1.5f;
  return view;
}

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ChartViewTest, FreshViewIsTheIdentityBothWays) {
  const ChartView view = NewChartView();
  const graph::Transform m = view.GraphXfrm();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;

  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, -1, 0}, Vec3{-0.25f, 0.75f, 0.5f}, Vec3{1000, -3e-5f, 7}}) {
    const Vec3 back = view.Screen2Chart(p.x, p.y, p.z);
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.y, p.y);
    EXPECT_EQ(back.z, p.z);
  }
}

// ---- The transform as the literal single-precision product -----------------

using Matrix = std::array<std::array<float, 4>, 4>;  // [row][column]

// An ordinary single-precision product: each entry the sum of its four
// products, taken in order.
Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      float sum = a[r][0] * b[0][col];
      for (int k = 1; k < 4; ++k) sum += a[r][k] * b[k][col];
      c[r][col] = sum;
    }
  }
  return c;
}

// I * Rx(rotupdown) * Ry(roty) * S * T, the factors written out row by row.
Matrix LiteralTransform(const ChartView& v) {
  const float ca = float(std::cos(double(v.rotupdown))), sa = float(std::sin(double(v.rotupdown)));
  const float cb = float(std::cos(double(v.roty))), sb = float(std::sin(double(v.roty)));
  const Matrix identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const Matrix rx{{{1, 0, 0, 0}, {0, ca, -sa, 0}, {0, sa, ca, 0}, {0, 0, 0, 1}}};
  const Matrix ry{{{cb, 0, sb, 0}, {0, 1, 0, 0}, {-sb, 0, cb, 0}, {0, 0, 0, 1}}};
  const Matrix scale{{{v.scalex, 0, 0, 0}, {0, v.scaley, 0, 0}, {0, 0, v.scalez, 0}, {0, 0, 0, 1}}};
  const Matrix translate{{{1, 0, 0, v.translatex}, {0, 1, 0, v.translatey}, {0, 0, 1, v.translatez}, {0, 0, 0, 1}}};
  return Product(Product(Product(Product(identity, rx), ry), scale), translate);
}

// Equal bits, or both NaN (a NaN's payload is not part of the result).
bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

ChartView ViewOf(float tx, float ty, float tz, float roty, float rotupdown, float sx, float sy, float sz) {
  return ChartView{tx, ty, tz, roty, rotupdown, sx, sy, sz};
}

// Views whose entries a double-precision product, another factor order or
// a product not started from the identity would round or fill differently.
struct ViewCase {
  const char* what;
  ChartView view;
};
std::vector<ViewCase> Views() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"fresh", NewChartView()},
      {"every field set", TurnedView()},
      {"steep and mirrored", ViewOf(3, -7, 0.25f, 2.9f, 1.5f, -0.75f, 1e-3f, 40)},
      {"unbounded turn, far away", ViewOf(1e6f, -2.5e5f, 3.3f, 100, -1.5f, 1.61051f, 0.62092f, 7)},
      {"thirds", ViewOf(1 / 3.0f, -2 / 3.0f, 0.1f, 0.7f, 0.2f, 3, 1 / 7.0f, 0.3f)},
      {"NaN tilt", ViewOf(0.5f, 0.25f, 0, 0.3f, nan, 2, 3, 1)},
      {"NaN turn", ViewOf(0.5f, 0.25f, 0, nan, 0.3f, 2, 3, 1)},
      {"infinite translation", ViewOf(inf, 0.5f, 0, 0.4f, 0.1f, 1, 2, 1)},
  };
}

TEST(ChartViewTest, TransformIsTheLiteralSinglePrecisionProduct) {
  for (const ViewCase& c : Views()) {
    const graph::Transform m = c.view.GraphXfrm();
    const Matrix expected = LiteralTransform(c.view);
    for (int col = 0; col < 4; ++col)
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(SameFloat(m[4 * col + r], expected[r][col]))
            << c.what << ": row " << r << " column " << col << ": " << m[4 * col + r] << " vs " << expected[r][col];
  }
}

// With a NaN angle every entry is NaN, the rows the turn leaves alone too.
TEST(ChartViewTest, ANaNAngleMakesTheWholeTransformNaN) {
  for (bool tilt : {true, false}) {
    ChartView view = TurnedView();
    (tilt ? view.rotupdown : view.roty) = std::numeric_limits<float>::quiet_NaN();
    const graph::Transform m = view.GraphXfrm();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isnan(m[i])) << (tilt ? "tilt" : "turn") << " element " << i;
  }
}

TEST(ChartViewTest, TransformIsRxRySTOnColumnVectors) {
  // Worked out in double: p + t, scaled, turned about y, then about x.
  const ChartView view = TurnedView();
  const Vec3 p{1.0f, 2.0f, -0.5f};
  const double x = (p.x + 0.4) * 2.5, y = (p.y - 1.2) * 0.5, z = (p.z + 0.7) * 1.5;
  const double cb = std::cos(0.6), sb = std::sin(0.6), ca = std::cos(-0.3), sa = std::sin(-0.3);
  const double x1 = cb * x + sb * z, z1 = -sb * x + cb * z;
  const double y2 = ca * y - sa * z1, z2 = sa * y + ca * z1;
  ExpectNear(ClipOf(view, p), Vec3{float(x1), float(y2), float(z2)}, 1e-5f);
}

// The inverse of the literal product (by the matrix library, whose method
// is free) applied in single precision and divided by w.
TEST(ChartViewTest, Screen2ChartInvertsTheLiteralProductInSinglePrecision) {
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, -0.7f, 0.1f}, {-0.55f, 0.95f, -2}};
  for (const ViewCase& c : Views()) {
    const Matrix m = LiteralTransform(c.view);
    glm::mat4 forward;
    for (int col = 0; col < 4; ++col)
      for (int r = 0; r < 4; ++r) forward[col][r] = m[r][col];
    const glm::mat4 inverse = glm::inverse(forward);
    for (Vec3 p : points) {
      const glm::vec4 v = inverse * glm::vec4(p.x, p.y, p.z, 1.0f);
      const Vec3 back = c.view.Screen2Chart(p.x, p.y, p.z);
      EXPECT_TRUE(SameFloat(back.x, v.x / v.w)) << c.what << " x at " << p.x << "," << p.y << "," << p.z;
      EXPECT_TRUE(SameFloat(back.y, v.y / v.w)) << c.what << " y at " << p.x << "," << p.y << "," << p.z;
      EXPECT_TRUE(SameFloat(back.z, v.z / v.w)) << c.what << " z at " << p.x << "," << p.y << "," << p.z;
    }
  }
}

TEST(ChartViewTest, Screen2ChartUndoesTheTransform) {
  const ChartView view = TurnedView();
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, -0.5f}, Vec3{-3, 0.25f, 4}}) {
    const Vec3 clip = ClipOf(view, p);
    ExpectNear(view.Screen2Chart(clip.x, clip.y, clip.z), p, 1e-5f);
  }
}

TEST(ChartViewTest, Screen2ChartIsNaNWhenTheScalesProductIsBelow1e20) {
  struct Case {
    float scalex, scaley, scalez;
    bool nan;
  };
  const Case cases[] = {
      {1e-7f, 1e-7f, 1e-7f, true},    // 1e-21
      {-1e-7f, 1e-7f, 1e-7f, true},   // magnitude counts, not sign
      {0, 1, 1, true},                // a zero scale
      {1e-6f, 1e-6f, 1e-6f, false},   // 1e-18
      {-1, 1, 1, false},              // a mirror is not singular
      // The bound is the single-precision 1e-20, a little below the double
      // one: a product equal to it is not singular, the next float down is.
      {1e-20f, 1, 1, false},
      {std::nextafter(1e-20f, 0.0f), 1, 1, true},
      {1, -1e-20f, 1, false},
      {2, 1, 5e-21f, false},
      {2, 1, std::nextafter(5e-21f, 0.0f), true},
  };
  for (const Case& c : cases) {
    ChartView view = NewChartView();
    view.scalex = c.scalex;
    view.scaley = c.scaley;
    view.scalez = c.scalez;
    const Vec3 back = view.Screen2Chart(0.5f, 0.5f, 0);
    EXPECT_EQ(std::isnan(back.x), c.nan) << c.scalex << " " << c.scaley << " " << c.scalez;
    EXPECT_EQ(std::isnan(back.y), c.nan);
    EXPECT_EQ(std::isnan(back.z), c.nan);
  }
}

// ---- Clip2Chart: every view with finite fields and nonzero scales ---------

TEST(ChartViewTest, Clip2ChartIsScreen2ChartWhereThatIsFiniteElseNaNForFieldsNotFinite) {
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, -0.7f, 0.1f}, {-0.55f, 0.95f, -2}};
  for (const ViewCase& c : Views()) {
    for (Vec3 p : points) {
      const Vec3 matrix = c.view.Screen2Chart(p.x, p.y, p.z);
      const Vec3 back = c.view.Clip2Chart(p.x, p.y, p.z);
      const float pairs[3][2] = {{matrix.x, back.x}, {matrix.y, back.y}, {matrix.z, back.z}};
      for (const auto& [m, b] : pairs) {
        // The table's views with a NaN angle or an infinite translation
        // are the ones Screen2Chart cannot map.
        if (std::isfinite(m))
          EXPECT_TRUE(SameFloat(b, m)) << c.what << " at " << p.x << "," << p.y << "," << p.z;
        else
          EXPECT_TRUE(std::isnan(b)) << c.what << " at " << p.x << "," << p.y << "," << p.z << ": " << b;
      }
    }
  }
}

// Views of data about 1e23 to 1e38 wide: each scale inverts alone, their
// product is beyond the matrix inverse (Screen2Chart is NaN).
std::vector<ViewCase> FarViews() {
  return {
      {"fitted to +-1e23", ViewOf(0, 0, 0, 0, 0, 9e-24f, 9e-24f, 1.8f)},
      {"off centre, 1e30 wide", ViewOf(-3e30f, 2e29f, 0, 0, 0, 9e-31f, 1.8e-30f, 1)},
      {"turned and tilted", ViewOf(1e20f, -1e20f, 5, 0.6f, -0.3f, 1e-21f, 2e-21f, 0.5f)},
      {"mirrored", ViewOf(0, 0, 0, 0, 0, -1e-15f, 1e-15f, 1e-3f)},
      {"the widest window", ViewOf(0, 0, 0, 0, 0, 2.002e-38f, 2.002e-38f, 1)},
  };
}

TEST(ChartViewTest, Clip2ChartInvertsViewsBeyondTheMatrixInverse) {
  for (const ViewCase& c : FarViews()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(std::isnan(c.view.Screen2Chart(0.5f, 0.5f, 0).x));
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, -1, 0}, Vec3{-1, 1, 0}, Vec3{0.3f, -0.7f, 0.1f}}) {
      const Vec3 chart = c.view.Clip2Chart(p.x, p.y, p.z);
      ASSERT_TRUE(std::isfinite(chart.x) && std::isfinite(chart.y) && std::isfinite(chart.z));
      ExpectNear(ClipOf(c.view, chart), p, 1e-5f);
    }
  }
}

TEST(ChartViewTest, Clip2ChartIsNaNForAZeroScaleOrAFieldNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ViewCase cases[] = {
      {"zero scalex", ViewOf(0, 0, 0, 0, 0, 0, 1e-30f, 1)},
      {"zero scalez", ViewOf(0, 0, 0, 0, 0, 1e-20f, 1e-20f, 0)},
      {"infinite scale", ViewOf(0, 0, 0, 0, 0, 1e-30f, 1e-30f, inf)},
      {"NaN translation", ViewOf(nan, 0, 0, 0, 0, 1e-20f, 1e-20f, 1)},
      {"infinite turn", ViewOf(0, 0, 0, inf, 0, 1e-20f, 1e-20f, 1)},
  };
  for (const ViewCase& c : cases) {
    const Vec3 back = c.view.Clip2Chart(0.5f, -0.5f, 0);
    EXPECT_TRUE(std::isnan(back.x) && std::isnan(back.y) && std::isnan(back.z)) << c.what;
  }
}

// A press without movement pans by nothing: such a view stays as it was
// (it used to turn NaN, and the window black); a drag moves it.
TEST(ChartViewTest, TranslateAndScaleScreenWorkOnViewsBeyondTheMatrixInverse) {
  for (const ViewCase& c : FarViews()) {
    SCOPED_TRACE(c.what);
    ChartView still = c.view;
    still.TranslateScreen(0, 0);
    EXPECT_EQ(still.translatex, c.view.translatex);
    EXPECT_EQ(still.translatey, c.view.translatey);
    EXPECT_EQ(still.translatez, c.view.translatez);

    const Vec3 p = c.view.Clip2Chart(0.25f, -0.5f, 0);
    ChartView moved = c.view;
    moved.TranslateScreen(0.2f, -0.1f);
    ExpectNear(ClipOf(moved, p), Vec3{0.45f, -0.6f, 0}, 1e-5f);
  }
  ChartView stretched = FarViews()[0].view;
  stretched.ScaleScreen(0.5f, -0.5f);
  EXPECT_FLOAT_EQ(stretched.scalex, 1.35e-23f);
  EXPECT_FLOAT_EQ(stretched.scaley, 4.5e-24f);
}

TEST(ChartViewTest, TranslateScreenMovesTheDrawnChartByClipUnits) {
  for (ChartView view : {NewChartView(), TurnedView()}) {
    const Vec3 before = ClipOf(view, Vec3{1, 2, 3});
    view.TranslateScreen(0.2f, -0.1f);
    ExpectNear(ClipOf(view, Vec3{1, 2, 3}), Vec3{before.x + 0.2f, before.y - 0.1f, before.z}, 1e-5f);
  }
}

TEST(ChartViewTest, ScaleScreenStretchesAnUnturnedView) {
  ChartView view = NewChartView();
  view.ScaleScreen(0.5f, 0);
  EXPECT_EQ(view.scalex, 1.5f);
  EXPECT_EQ(view.scaley, 1.0f);
  EXPECT_EQ(view.scalez, 1.0f);

  view.ScaleScreen(0, -0.5f);
  EXPECT_FLOAT_EQ(view.scalex, 1.5f);
  EXPECT_FLOAT_EQ(view.scaley, 0.5f);
}

TEST(ChartViewTest, ScaleScreenDividesByTheCosineOfTheTurn) {
  ChartView view = NewChartView();
  view.roty = 0.5f;
  view.rotupdown = -0.4f;
  view.ScaleScreen(0, 0);
  EXPECT_NEAR(view.scalex, 1 / std::cos(0.5), 1e-5);
  EXPECT_NEAR(view.scaley, 1 / std::cos(0.4), 1e-5);
  EXPECT_EQ(view.scalez, 1.0f);
}

TEST(ChartViewTest, ScaleScreenWithAZeroDifference) {
  // A translation far larger than one clip unit rounds the difference of
  // the mapped points to exactly 0 along that axis.
  ChartView view = NewChartView();
  view.translatex = 1e10f;
  view.ScaleScreen(0.5f, 0.5f);
  EXPECT_EQ(view.scalex, 0.0f);
  EXPECT_EQ(view.scaley, 1.5f);

  view = NewChartView();
  view.translatey = 1e10f;
  view.ScaleScreen(0.5f, 0.5f);
  EXPECT_EQ(view.scalex, 1.5f);
  EXPECT_EQ(view.scaley, 1.0f);
}

TEST(ChartViewTest, AZeroScaleLeavesTheViewNaNExceptTheAngles) {
  ChartView view = NewChartView();
  view.translatex = 1e10f;
  view.ScaleScreen(0, 0);
  ASSERT_EQ(view.scalex, 0.0f);

  view.TranslateScreen(0.1f, 0.1f);
  EXPECT_TRUE(std::isnan(view.translatex));
  EXPECT_TRUE(std::isnan(view.translatey));
  EXPECT_TRUE(std::isnan(view.translatez));
  view.ScaleScreen(0, 0);
  EXPECT_TRUE(std::isnan(view.scalex));
  EXPECT_TRUE(std::isnan(view.scaley));
  view.TranslateScreen(0.1f, 0.1f);
  view.ScaleScreen(0.5f, 0.5f);
  EXPECT_TRUE(std::isnan(view.translatex));
  EXPECT_TRUE(std::isnan(view.scalex));
  EXPECT_TRUE(std::isnan(view.scaley));

  view.RotateScreen(0.1f, 0.2f);
  EXPECT_EQ(view.roty, 0.1f);
  EXPECT_EQ(view.rotupdown, 0.2f);
}

TEST(ChartViewTest, RotateScreenClampsOnlyTheUpDownAngle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float rotupdown, x, y;
    float roty_after, rotupdown_after;
  };
  const Case cases[] = {
      {0, 0, 2, 0, 1.5f},       {0, 0, -2, 0, -1.5f},     {1.4f, 0, 0.05f, 0, 1.45f},
      {1.5f, 0, 0.1f, 0, 1.5f}, {0, 100, 0, 100, 0},      {0, -7, 0.5f, -7, 0.5f},
      {nan, 0, 0.1f, 0, nan},   {nan, 0, -3, 0, nan},
  };
  for (const Case& c : cases) {
    ChartView view = NewChartView();
    view.rotupdown = c.rotupdown;
    view.RotateScreen(c.x, c.y);
    EXPECT_EQ(view.roty, c.roty_after);
    if (std::isnan(c.rotupdown_after)) {
      EXPECT_TRUE(std::isnan(view.rotupdown)) << view.rotupdown;
    } else {
      EXPECT_FLOAT_EQ(view.rotupdown, c.rotupdown_after) << c.rotupdown << " + " << c.y;
    }
  }
}

TEST(ChartViewTest, ScaleMultipliesEachAxis) {
  ChartView view = TurnedView();
  view.Scale(2, 0.5f, -1);
  EXPECT_EQ(view.scalex, 5.0f);
  EXPECT_EQ(view.scaley, 0.25f);
  EXPECT_EQ(view.scalez, -1.5f);
  EXPECT_EQ(view.translatex, 0.4f);
}

// The factor is 1.1 to the power yoff taken in double and rounded to single
// once, then multiplied in single: compared bit for bit, since a power taken
// in single precision is off by an ulp for some offsets.
TEST(ChartViewTest, ScrollScalesAllAxesByPowersOf1_1) {
  struct Case {
    double xoff, yoff;
  };
  const Case cases[] = {{0, 1}, {0, -1}, {3, 0}, {0, 2}, {0, -3}, {0, 5}, {-2, 0.5}};
  for (const Case& c : cases) {
    ChartView view = NewChartView();
    view.scalex = 2;
    view.scaley = 3;
    view.scalez = 0.5f;
    graph::ScrollView(view, c.xoff, c.yoff);
    const float factor = static_cast<float>(std::pow(1.1, c.yoff));
    EXPECT_EQ(std::bit_cast<uint32_t>(view.scalex), std::bit_cast<uint32_t>(2 * factor)) << c.yoff;
    EXPECT_EQ(std::bit_cast<uint32_t>(view.scaley), std::bit_cast<uint32_t>(3 * factor)) << c.yoff;
    EXPECT_EQ(std::bit_cast<uint32_t>(view.scalez), std::bit_cast<uint32_t>(0.5f * factor)) << c.yoff;
  }
  // One notch up is 1.1, one down 1/1.1.
  ChartView up = NewChartView();
  graph::ScrollView(up, 0, 1);
  EXPECT_EQ(up.scalex, 1.1f);
  ChartView down = NewChartView();
  graph::ScrollView(down, 0, -1);
  EXPECT_EQ(down.scaley, static_cast<float>(1 / 1.1));
}

}  // namespace
