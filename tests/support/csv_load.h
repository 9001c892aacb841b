// CSV text loaded in memory for tests: the series it adds and what loading
// printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/csv.h"

namespace csvtest {

struct Loaded {
  graph::SeriesMap data;
  std::string printed;
};

// Loads text as source's file into data (empty unless given).
inline Loaded Load(const graph::CSVSource& source, std::string_view text, graph::SeriesMap data = {}) {
  testing::internal::CaptureStdout();
  graph::LoadCsvBytes(source, text, data);
  return {std::move(data), testing::internal::GetCapturedStdout()};
}

// The values of a loaded column, which has no GL buffer yet; fails the test
// if it is missing or not a column.
inline std::vector<float> Values(const graph::SeriesMap& data, const std::string& name) {
  auto it = data.find(name);
  if (it == data.end()) {
    ADD_FAILURE() << "no series " << name;
    return {};
  }
  auto* column = dynamic_cast<const graph::DataSeriesArr*>(it->second.get());
  if (!column) {
    ADD_FAILURE() << name << " is not a column";
    return {};
  }
  EXPECT_FALSE(column->vboGenerated);
  return column->data;
}

}  // namespace csvtest
