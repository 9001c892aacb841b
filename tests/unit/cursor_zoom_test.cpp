// The wheel with modifiers: the plain wheel unchanged, the chart point under
// the cursor kept under it, the scales exactly the plain wheel's, and the
// axes a modifier leaves alone left bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/view/cursor_zoom.h"
#include "graph/view/redraw.h"

namespace {

using graph::ChartView;
using graph::CursorPosition;
using graph::HeldModifiers;

constexpr int kDimx = 800;
constexpr int kDimy = 600;

HeldModifiers With(bool shift, bool control, bool alt) {
  HeldModifiers held;
  held.leftshift = shift;
  held.rightcontrol = control;
  held.leftalt = alt;
  return held;
}
const HeldModifiers kNone = With(false, false, false);
const HeldModifiers kShift = With(true, false, false);
const HeldModifiers kControl = With(false, true, false);
const HeldModifiers kAlt = With(false, false, true);

// Views that are not turned: fresh, moved and stretched, mirrored, and far
// from the origin at a fine scale.
std::vector<ChartView> FlatViews() {
  ChartView moved = graph::NewChartView();
  moved.translatex = 0.37f;
  moved.translatey = -2.5f;
  moved.scalex = 3.25f;
  moved.scaley = 0.6f;
  ChartView mirrored = moved;
  mirrored.scalex = -1.75f;
  ChartView far = graph::NewChartView();
  far.translatex = -100.0f;
  far.translatey = 250.0f;
  far.scalex = 4.0f;
  far.scaley = 0.02f;
  return {graph::NewChartView(), moved, mirrored, far};
}

// The window position (from the top left) where the view draws chart (x, y,
// 0), in the transform's own single precision, as the shaders place it.
CursorPosition PixelOf(const ChartView& view, graph::Vec3 p) {
  const graph::Transform m = view.GraphXfrm();
  const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  return {(double(cx) + 1) / 2 * kDimx, (1 - double(cy)) / 2 * kDimy};
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

TEST(CursorZoom, WithoutModifiersTheWheelIsScrollViewBitForBit) {
  for (const ChartView& start : FlatViews()) {
    for (double yoff : {1.0, -1.0, 3.0, 0.5}) {
      ChartView plain = start, wheel = start;
      graph::ScrollView(plain, 0, yoff);
      graph::WheelStep(wheel, 0, yoff, kNone, CursorPosition{123, 456}, kDimx, kDimy);
      EXPECT_TRUE(graph::SameView(plain, wheel)) << yoff;
    }
  }
}

// The chart point under the cursor before the step is drawn at the cursor
// after it, within a twentieth of a pixel (what the single-precision
// transform itself holds), for every modifier, view, cursor and step.
TEST(CursorZoom, TheChartPointUnderTheCursorStaysThere) {
  const std::vector<CursorPosition> cursors = {{0, 0}, {600, 150}, {799, 599}, {123.5, 401}, {400, 300}};
  for (const ChartView& start : FlatViews()) {
    for (const HeldModifiers& held : {kShift, kControl, kAlt}) {
      for (const CursorPosition& cursor : cursors) {
        for (double yoff : {1.0, -1.0, 4.0}) {
          const graph::Vec3 anchor = start.Clip2Chart(float(graph::CursorClipX(cursor.x, kDimx)),
                                                      float(graph::CursorClipY(cursor.y, kDimy)), 0);
          ChartView view = start;
          graph::WheelStep(view, 0, yoff, held, cursor, kDimx, kDimy);
          const CursorPosition after = PixelOf(view, anchor);
          const std::string where = "cursor " + std::to_string(cursor.x) + ", " + std::to_string(cursor.y) +
                                    " yoff " + std::to_string(yoff) + " scalex " + std::to_string(start.scalex);
          EXPECT_NEAR(after.x, cursor.x, 0.05) << where;
          EXPECT_NEAR(after.y, cursor.y, 0.05) << where;
        }
      }
    }
  }
}

// The scales are those of the plain wheel, bit for bit; Control leaves y
// and z, Alt x and z as they were, translation included.
TEST(CursorZoom, ScalesAreThePlainWheelsAndUntouchedAxesKeepTheirBits) {
  for (const ChartView& start : FlatViews()) {
    ChartView plain = start;
    graph::ScrollView(plain, 0, 2);
    const CursorPosition cursor{130, 470};

    ChartView shift = start;
    graph::WheelStep(shift, 0, 2, kShift, cursor, kDimx, kDimy);
    EXPECT_EQ(Bits(shift.scalex), Bits(plain.scalex));
    EXPECT_EQ(Bits(shift.scaley), Bits(plain.scaley));
    EXPECT_EQ(Bits(shift.scalez), Bits(plain.scalez));
    EXPECT_NE(Bits(shift.translatex), Bits(start.translatex));
    EXPECT_NE(Bits(shift.translatey), Bits(start.translatey));

    ChartView control = start;
    graph::WheelStep(control, 0, 2, kControl, cursor, kDimx, kDimy);
    EXPECT_EQ(Bits(control.scalex), Bits(plain.scalex));
    EXPECT_EQ(Bits(control.scaley), Bits(start.scaley));
    EXPECT_EQ(Bits(control.scalez), Bits(start.scalez));
    EXPECT_EQ(Bits(control.translatey), Bits(start.translatey));

    ChartView alt = start;
    graph::WheelStep(alt, 0, 2, kAlt, cursor, kDimx, kDimy);
    EXPECT_EQ(Bits(alt.scalex), Bits(start.scalex));
    EXPECT_EQ(Bits(alt.scaley), Bits(plain.scaley));
    EXPECT_EQ(Bits(alt.scalez), Bits(start.scalez));
    EXPECT_EQ(Bits(alt.translatex), Bits(start.translatex));

    // Control and Alt together are Shift.
    ChartView both = start;
    graph::WheelStep(both, 0, 2, With(false, true, true), cursor, kDimx, kDimy);
    EXPECT_TRUE(graph::SameView(both, shift));
  }
}

// At the window centre, and in a turned or tilted view anywhere, the
// modified wheel zooms about the centre: the plain wheel's view bit for bit
// for Shift, the translations untouched for Control and Alt.
TEST(CursorZoom, AtTheCentreOrInATurnedViewTheZoomIsAboutTheCentre) {
  ChartView turned = FlatViews()[1];
  turned.roty = 0.4f;
  ChartView tilted = FlatViews()[3];
  tilted.rotupdown = -0.2f;
  struct Case {
    const char* name;
    ChartView start;
    CursorPosition cursor;
  };
  const std::vector<Case> cases = {
      {"flat, cursor at the centre", FlatViews()[1], {400, 300}},
      {"far, cursor at the centre", FlatViews()[3], {400, 300}},
      {"turned", turned, {100, 500}},
      {"tilted", tilted, {700, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartView plain = c.start, shift = c.start, control = c.start;
    graph::ScrollView(plain, 0, -1);
    graph::WheelStep(shift, 0, -1, kShift, c.cursor, kDimx, kDimy);
    graph::WheelStep(control, 0, -1, kControl, c.cursor, kDimx, kDimy);
    EXPECT_TRUE(graph::SameView(shift, plain));
    EXPECT_EQ(Bits(control.scalex), Bits(plain.scalex));
    EXPECT_EQ(Bits(control.scaley), Bits(c.start.scaley));
    EXPECT_EQ(Bits(control.translatex), Bits(c.start.translatex));
    EXPECT_EQ(Bits(control.translatey), Bits(c.start.translatey));
  }
}

// A purely horizontal scroll changes nothing, as the plain wheel's.
TEST(CursorZoom, AHorizontalScrollLeavesTheView) {
  for (const ChartView& start : FlatViews()) {
    ChartView view = start;
    graph::WheelStep(view, 2, 0, kShift, CursorPosition{50, 60}, kDimx, kDimy);
    EXPECT_TRUE(graph::SameView(view, start));
  }
}

}  // namespace
