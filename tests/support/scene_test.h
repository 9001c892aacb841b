// GL test fixture for the viewer's frame: a scene made as the entry makes
// it, with the constant series "Zero" that the tests' plots read for the
// channels they leave unused.
#pragma once

#include <memory>
#include <utility>

#include "gl_context.h"
#include "graph/data/series.h"
#include "graph/draw/frame.h"

class SceneTest : public GlTest {
 protected:
  void SetUp() override {
    korvo::Result<graph::Scene> made = graph::NewScene();
    ASSERT_TRUE(made.has_value()) << made.error().text;
    scene_ = std::move(*made);
    scene_.chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  }

  graph::Scene scene_;
};
