// Line strips drawn on the CPU against the driver's own draw of the same
// strips: colour and pick identifiers pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/cpu_lines.h"
#include "graph/draw/frame.h"
#include "korvo/pipeline.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The three arrays run in parallel and must have equal lengths, since the length of x is taken as
// the number of points.
struct Strip {
  std::vector<float> x, y, z;
};

// Both arrays are row by row from the bottom of the window, as glReadPixels delivers them: pixel
// (x, y) is at y * kWidth + x.
struct Picture {
  std::vector<uint32_t> colours, ids;
};

class CpuLinesTest : public SceneTest {
 protected:
  // The strip as the driver draws it in the line stage, linewidth wide,
  // into picture, whose storage is kept (a sanitized build pays for every
  // fresh allocation and every element filled).
  void DriverInto(const Strip& strip, float linewidth, Picture& picture) {
    scene_.chart.Plots.clear();
    // emplace keeps an existing entry, so without these erasures each later strip would draw the
    // first one's points. The constants r, g and a below may stay, as their values do not change.
    scene_.chart.Data.erase("x"), scene_.chart.Data.erase("y"), scene_.chart.Data.erase("z");
    scene_.chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(strip.x));
    scene_.chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(strip.y));
    scene_.chart.Data.emplace("z", std::make_unique<graph::DataSeriesArr>(strip.z));
    scene_.chart.Data.emplace("r", std::make_unique<graph::DataSeriesConst>(0.8f));
    scene_.chart.Data.emplace("g", std::make_unique<graph::DataSeriesConst>(0.3f));
    scene_.chart.Data.emplace("a", std::make_unique<graph::DataSeriesConst>(1.0f));
    graph::Plot plot;
    plot.Style = "Line";
    // The channels run x, y, z, s, r, g, b, a. The colours here must agree with the constants
    // CpuInto puts in channels 4, 5 and 7, or the pictures differ everywhere along the line.
    plot.Values = {"x", "y", "z", "Zero", "r", "g", "Zero", "a"};
    plot.SetupVAO(scene_.chart.Data);
    // A start other than 0 makes the line's identifiers stand out from the cleared background,
    // which the tests count as undrawn.
    plot.startuid = 7;
    plot.ColorShift = {0.1f, 0, 0};
    scene_.chart.Plots.push_back(plot);
    scene_.chart.View = graph::NewChartView();
    // The order matters: stage 0 is begun first, Step goes on from it to the lines, and the width
    // is set before the draw that uses it.
    scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
    scene_.pipeline.Step(0, 0, kWidth, kHeight);
    scene_.pipeline.SetLineWidth(linewidth);
    scene_.chart.Draw(scene_.pipeline);
    picture.colours.resize(size_t(kWidth) * kHeight);
    picture.ids.resize(size_t(kWidth) * kHeight);
    const korvo::Fbo& staging = scene_.pipeline.Fbos.at("staging");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staging.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.colours.data());
    // The second attachment holds whole numbers, so it is read with an integer format. The read
    // buffer goes back to the colour attachment afterwards for whoever reads next.
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RED_INTEGER, GL_UNSIGNED_INT, picture.ids.data());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }

  Picture Driver(const Strip& strip, float linewidth) {
    Picture picture;
    DriverInto(strip, linewidth, picture);
    return picture;
  }

  // The strip drawn here in `bands` bands of rows, one after another,
  // forwards or backwards over a cover,
  // into picture, whose storage is kept.
  void CpuInto(const Strip& strip, float linewidth, graph::LinesDrawn& drawn, Picture& picture, int bands = 1,
               bool backwards = false) {
    picture.colours.resize(size_t(kWidth) * kHeight);
    picture.ids.resize(size_t(kWidth) * kHeight);
    // resize keeps the elements of an earlier strip, so both buffers are cleared here. Zero is
    // also the background the driver's picture is compared with.
    std::memset(picture.colours.data(), 0, picture.colours.size() * sizeof(uint32_t));
    std::memset(picture.ids.data(), 0, picture.ids.size() * sizeof(uint32_t));
    graph::CpuMarks::Channel channels[8];
    // The channels point into the strip without copying it, so the strip must outlive the loop
    // below.
    channels[0].values = strip.x.data(), channels[1].values = strip.y.data(), channels[2].values = strip.z.data();
    channels[4].constant = 0.8f, channels[5].constant = 0.3f, channels[7].constant = 1;
    drawn = graph::LinesDrawn::Whole;
    // The loop stops at the first band that is not drawn whole, which leaves the picture partly
    // filled. Callers must look at drawn before they trust a comparison.
    for (int k = 0; k < bands && drawn == graph::LinesDrawn::Whole; ++k) {
      // Whole-number division gives neighbouring bands the same edge, so no row is missed or drawn
      // twice: seven bands of 600 rows start at 0, 85, 171, 257, 342, 428 and 514.
      graph::LineBand band{picture.colours.data(), picture.ids.data(), kWidth, kHeight, kHeight * k / bands,
                           kHeight * (k + 1) / bands};
      if (backwards) {
        // The cover is sized to this band and reset for each one, so nothing recorded for the rows
        // of one band carries over to the next. Setting band.cover is what asks for the backward
        // pass.
        cover_.Reset(kWidth, band.y1 - band.y0);
        band.cover = &cover_;
      }
      // The plot is the one DriverInto left in the scene, so the driver's draw must come first; it
      // supplies the identifier and colour shift that both pictures share.
      drawn = graph::RasteriseLines(scene_.chart.Plots.front(), channels, graph::NewChartView().GraphXfrm(),
                                    linewidth, 0, strip.x.size(), band, {});
    }
  }

  Picture Cpu(const Strip& strip, float linewidth, graph::LinesDrawn& drawn, int bands = 1, bool backwards = false) {
    Picture picture;
    CpuInto(strip, linewidth, drawn, picture, bands, backwards);
    return picture;
  }

  graph::LineCover cover_;
};

// Gives the points in window pixels, with y counted from the bottom: x = -0.5 becomes 200. Nine
// digits are enough to tell any two floats apart, so a failing strip can be rebuilt from the
// message.
std::string Describe(const Strip& strip) {
  std::ostringstream out;
  out.precision(9);
  for (size_t i = 0; i < strip.x.size(); ++i)
    out << "(" << (strip.x[i] + 1) * 400 << ", " << (strip.y[i] + 1) * 300 << ") ";
  return out.str();
}

// Sets count to the number of differing pixels, 0 for equal pictures, and returns a list of the
// first six at most. Test for a difference by count.
std::string Diff(const Picture& a, const Picture& b, size_t& count) {
  std::ostringstream out;
  count = 0;
  // Whole pictures first: most are equal, and this one comparison is
  // cheap in every build, sanitized ones included.
  if (a.ids == b.ids && a.colours == b.colours) return out.str();
  for (size_t i = 0; i < a.ids.size(); ++i) {
    if (a.ids[i] == b.ids[i] && a.colours[i] == b.colours[i]) continue;
    if (count++ < 6) out << "[" << i % kWidth << "," << i / kWidth << " driver " << a.ids[i] << " cpu " << b.ids[i] << "] ";
  }
  return out.str();
}

TEST_F(CpuLinesTest, RandomSegments) {
  // The fixed seed makes failures repeatable. The generator runs on from one width to the next, so
  // the two widths see different segments.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f);
  std::uniform_real_distribution<float> small(-0.02f, 0.02f);
  std::uniform_int_distribution<int> grid(0, 3);
  Picture driver, cpu;
  for (float width : {1.0f, 2.0f}) {
    int failures = 0, skipped = 0;
    for (int k = 0; k < 1500; ++k) {
      Strip strip;
      float x0 = uniform(random), y0 = uniform(random);
      // Every third segment is short, at most 8 pixels across and 6 up or down, where the rules
      // for end points decide most of the result.
      float x1 = k % 3 == 0 ? x0 + small(random) : uniform(random);
      float y1 = k % 3 == 0 ? y0 + small(random) : uniform(random);
      // The factor 800 / 600 undoes the window's shape: the slope is three quarters in pixels, one
      // way or the other. The far end can fall outside the window, and such strips are among those
      // skipped below.
      if (k % 7 == 2) y1 = y0 + (x1 - x0) * (k % 2 ? 0.75f : -0.75f) * (800.0f / 600);
      // The exact vertical and horizontal cases come after the slope so that they override it.
      if (k % 11 == 3) x1 = x0;
      if (k % 13 == 4) y1 = y0;
      if (k % 2 == 1) {
        // On a grid of halves, quarters, eighths of a pixel.
        const float step = float(2 << grid(random));
        // step is 2, 4, 8 or 16 parts of a pixel. With 2, x0 = 0.1001 is pixel 440.04, rounds to
        // 440 and returns as 0.1. Such points meet pixel edges and centres, where ties are
        // decided.
        x0 = std::round((x0 + 1) * 400 * step) / (400 * step) - 1, y0 = std::round((y0 + 1) * 300 * step) / (300 * step) - 1;
        x1 = std::round((x1 + 1) * 400 * step) / (400 * step) - 1, y1 = std::round((y1 + 1) * 300 * step) / (300 * step) - 1;
      }
      strip.x = {x0, x1}, strip.y = {y0, y1}, strip.z = {0, 0};
      DriverInto(strip, width, driver);
      graph::LinesDrawn drawn;
      CpuInto(strip, width, drawn, cpu);
      size_t count;
      const std::string where = Diff(driver, cpu, count);
      if (drawn != graph::LinesDrawn::Whole) {
        ++skipped;
        continue;
      }
      // All failing strips are counted, but just the first eight are described, to keep the log
      // readable.
      if (count != 0 && failures++ < 8)
        ADD_FAILURE() << "width " << width << " " << Describe(strip) << ": " << count << " " << where;
    }
    EXPECT_EQ(failures, 0) << "width " << width;
    // Skipping is allowed but bounded: a rasteriser that declined too many of the 1500 strips
    // would otherwise pass without being compared.
    EXPECT_LT(skipped, 300) << "width " << width;
  }
}

// Strips in device units (the fresh view), with what the CPU makes of them.
struct StripCase {
  const char* name;
  Strip strip;
  graph::LinesDrawn drawn;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<StripCase> StripCases() {
  const std::vector<float> zeros(6, 0.0f);
  const std::vector<float> x = {-0.8f, -0.5f, -0.1f, 0.2f, 0.5f, 0.8f};
  const std::vector<float> y = {-0.7f, 0.6f, -0.2f, 0.1f, -0.5f, 0.4f};
  // Returns the six-point strip with point k replaced, so each case has one odd point among
  // ordinary ones.
  auto with = [&](size_t k, float xk, float yk, float zk) {
    Strip strip{x, y, zeros};
    strip.x[k] = xk, strip.y[k] = yk, strip.z[k] = zk;
    return strip;
  };
  using D = graph::LinesDrawn;
  return {
      {"steep and shallow", {x, y, zeros}, D::Whole},
      {"exactly diagonal, both ways",
       {{-0.5f, 0.25f, 0.5f, -0.25f}, {-0.5f, 0.5f, 0.1666666f, -0.8333333f}, {0, 0, 0, 0}},
       D::Whole},
      {"sub-pixel steps", {{0.1f, 0.1004f, 0.1011f, 0.1012f, 0.1003f}, {0.2f, 0.2031f, 0.2029f, 0.1988f, 0.2f},
                            {0, 0, 0, 0, 0}}, D::Whole},
      {"vertical runs of one X", {{0.3f, 0.3f, 0.3f, 0.31f, 0.31f}, {-0.5f, 0.5f, -0.2f, 0.0f, 0.7f}, {0, 0, 0, 0, 0}},
       D::Whole},
      {"on pixel centres and edges", {{-0.5f, -0.2f, -0.2f, 0.4f}, {0.5f - 1.0f / 600, 0.5f, -0.5f + 1.0f / 300, 0.0f},
                                      {0, 0, 0, 0}}, D::Whole},
      {"NaN y inside", with(2, -0.1f, kNaN, 0), D::Whole},
      {"infinite x inside", with(3, kInf, 0.1f, 0), D::Whole},
      {"negative infinite y first", with(0, -0.8f, -kInf, 0), D::Whole},
      {"NaN z last", with(5, 0.8f, 0.4f, kNaN), D::Whole},
      // Its window place overflows: the driver draws neither of its segments.
      {"finite x far beyond any window", with(2, 3e38f, -0.2f, 0), D::Whole},
      {"both ends beyond the far plane, after a NaN", {x, y, {0, 0, kNaN, 1500, 2000, 1800}}, D::Whole},
      {"depths beyond -1000 and +1000 in turn",
       {x, y, {1200, 1300, -1100, -2500, 900, 1001}}, D::NotExact},
      {"crossing the far plane", with(3, 0.2f, 0.1f, 1200), D::NotExact},
      {"leaving the window", with(4, 1.3f, -0.5f, 0), D::NotExact},
  };
}

TEST_F(CpuLinesTest, StripsAsTheDriverDrawsThem) {
  for (float width : {1.0f, 2.0f}) {
    for (const StripCase& strip : StripCases()) {
      SCOPED_TRACE(testing::Message() << strip.name << ", width " << width);
      const Picture driver = Driver(strip.strip, width);
      graph::LinesDrawn drawn;
      const Picture cpu = Cpu(strip.strip, width, drawn);
      EXPECT_EQ(drawn, strip.drawn);
      // A strip the CPU declines has no finished picture to compare; that it declined is the whole
      // check.
      if (drawn != graph::LinesDrawn::Whole) continue;
      size_t count;
      const std::string where = Diff(driver, cpu, count);
      EXPECT_EQ(count, 0u) << where;
      const std::string backwards = Diff(driver, Cpu(strip.strip, width, drawn, 1, true), count);
      EXPECT_EQ(count, 0u) << "backwards: " << backwards;
      // Two blank pictures would also be equal, so some pixel must carry an identifier.
      EXPECT_GT(std::count_if(cpu.ids.begin(), cpu.ids.end(), [](uint32_t id) { return id != 0; }), 0);
    }
  }
}

// A long walk drawn in 1, 2 and 7 bands of rows, forwards and backwards,
// gives what the driver gives: segments overlap, a later one covering an
// earlier one, and most segments lie under later ones.
TEST_F(CpuLinesTest, BandsDrawWhatOnePassDraws) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> step(-0.03f, 0.03f);
  Strip strip;
  float walk = 0;
  for (int i = 0; i < 30000; ++i) {
    walk = std::clamp(walk + step(random), -0.9f, 0.9f);
    // The walk spans 720 pixels with 30000 points, about 42 to a pixel column, and moves up to 9
    // pixels at a step. That is what piles the segments on one another. The clamp keeps it inside
    // the window, so it can be drawn whole.
    strip.x.push_back(-0.9f + 1.8f * float(i) / 30000), strip.y.push_back(walk), strip.z.push_back(0);
  }
  for (float width : {1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    const Picture driver = Driver(strip, width);
    for (bool backwards : {false, true}) {
      for (int bands : {1, 2, 7}) {
        graph::LinesDrawn drawn;
        const Picture cpu = Cpu(strip, width, drawn, bands, backwards);
        ASSERT_EQ(drawn, graph::LinesDrawn::Whole);
        size_t count;
        const std::string where = Diff(driver, cpu, count);
        EXPECT_EQ(count, 0u) << bands << " bands, backwards " << backwards << ": " << where;
      }
    }
  }
}

// Q ends a long pass: the stop is asked once per kStopCheckPoints
// segments, both ways, and a pass over fewer never asks.
TEST_F(CpuLinesTest, StopEndsALongPass) {
  // n points make n - 1 segments, exactly kStopCheckPoints, so the stop is due once. One point
  // fewer leaves one segment too few to ask.
  const size_t n = graph::CpuMarks::kStopCheckPoints + 1;
  Strip strip{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n, 0.0f)};
  // The zigzag is 0.6 of a pixel high, which keeps this very long strip cheap to draw.
  for (size_t i = 0; i < n; ++i) strip.x[i] = -0.9f + 1.8f * float(i) / float(n), strip.y[i] = i % 2 ? 0.002f : 0.0f;
  graph::Plot plot;
  std::vector<uint32_t> colours(size_t(kWidth) * kHeight), ids(colours.size());
  graph::CpuMarks::Channel channels[8];
  channels[0].values = strip.x.data(), channels[1].values = strip.y.data(), channels[2].values = strip.z.data();
  for (bool backwards : {false, true}) {
    for (size_t points : {n, n - 1}) {
      SCOPED_TRACE(testing::Message() << points << " points, backwards " << backwards);
      graph::LineBand band{colours.data(), ids.data(), kWidth, kHeight, 0, kHeight};
      if (backwards) {
        cover_.Reset(kWidth, kHeight);
        band.cover = &cover_;
      }
      int asked = 0;
      // The callback counts its calls and answers true from the first one on, so a pass that asks
      // must end there with a count of 1.
      const auto drawn = graph::RasteriseLines(plot, channels, graph::NewChartView().GraphXfrm(), 2, 0, points, band,
                                               [&] { return ++asked > 0; });
      EXPECT_EQ(drawn, points == n ? graph::LinesDrawn::Stopped : graph::LinesDrawn::Whole);
      EXPECT_EQ(asked, points == n ? 1 : 0);
    }
  }
}

}  // namespace
