// Loading the same CSV text in two ways and comparing the results: the
// series stored (bit for bit) and every line printed, in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data/csv.h"
#include "graph/data/series.h"
#include "graph/data/time_columns.h"

namespace csvtest {

using Floats = std::vector<float>;

// Hands out text in reads of at most step bytes; fails with "Input/output
// error" once it is all read, if asked to.
class TextReader : public graph::ByteReader {
 public:
  TextReader(std::string_view text, size_t step, bool failAtEnd = false)
      : rest_(text), step_(step), failAtEnd_(failAtEnd) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    if (rest_.empty() && failAtEnd_) return korvo::Fail("Input/output error");
    size_t count = std::min({size, rest_.size(), step_});
    rest_.copy(buffer, count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  size_t step_;
  bool failAtEnd_;
};

struct Loaded {
  graph::SeriesMap data;
  std::string printed;
};

// A chart that holds the constant series "taken" already.
inline graph::SeriesMap Taken() {
  graph::SeriesMap data;
  data["taken"] = std::make_unique<graph::DataSeriesConst>(7.0f);
  return data;
}

inline bool SameBits(const Floats& a, const Floats& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Every series of want is in got with the same kind and the same values
// (bit for bit, so NaN and -0 count), and nothing else.
inline void ExpectSame(const Loaded& want, const Loaded& got, const std::string& how) {
  EXPECT_EQ(got.printed, want.printed) << how;
  ASSERT_EQ(got.data.size(), want.data.size()) << how;
  for (const auto& [name, series] : want.data) {
    ASSERT_TRUE(got.data.contains(name)) << how << " " << name;
    auto* wantColumn = dynamic_cast<const graph::DataSeriesArr*>(series.get());
    auto* gotColumn = dynamic_cast<const graph::DataSeriesArr*>(got.data.at(name).get());
    ASSERT_EQ(gotColumn == nullptr, wantColumn == nullptr) << how << " " << name;
    if (wantColumn) {
      EXPECT_TRUE(SameBits(gotColumn->data, wantColumn->data)) << how << " " << name;
    }
    // A time column holds its stamps until the chart's origin is known.
    auto* wantTimes = dynamic_cast<const graph::PendingTimeSeries*>(series.get());
    auto* gotTimes = dynamic_cast<const graph::PendingTimeSeries*>(got.data.at(name).get());
    ASSERT_EQ(gotTimes == nullptr, wantTimes == nullptr) << how << " " << name;
    if (wantTimes) {
      EXPECT_TRUE(SameBits(gotTimes->stamps, wantTimes->stamps)) << how << " " << name;
    }
  }
}

// Lines that exercise the parser: failures in different fields, missing
// fields, empty lines, CR LF and lone CRs, words and hex numbers.
inline std::string Mixed(int lines) {
  static const char* kForms[] = {"1,2,3,4",  "x,1,2,y\r", "",         "\r",          "5",     "-inf,0,nan,1e39",
                                 "0x1p-3,,", ",,,,,",     "7,8,9\r\r", "1_000,2,3,4", " 1,2,3", "3.5e-2,1,-0,+2"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += kForms[(i * 7) % std::size(kForms)];
    text += i % 5 == 0 ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace csvtest
