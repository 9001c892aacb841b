// Data series: named columns of single-precision values that plots read as
// vertex attributes, each kept in one GL buffer made on first use and never
// replaced. The header itself needs no GL; the operations that touch GL say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graph/data/ascending_index.h"

namespace graph {

// The smallest and largest finite value of a list; NaN and infinities are
// skipped. Empty (min > max) when no value is finite.
struct FiniteRange {
  float min = std::numeric_limits<float>::infinity();
  float max = -std::numeric_limits<float>::infinity();

  bool Empty() const { return min > max; }
  // Widens the range to hold value, unless value is not finite.
  void Add(float value);
  // Widens the range to hold other.
  void Add(const FiniteRange& other);
};

// The finite range of values.
FiniteRange FiniteRangeOf(const std::vector<float>& values);

// Whether bytes more can be had from the heap now: a software driver keeps
// its copy of a buffer there, so a copy that cannot be had now would fail
// the upload. The block is given back at once, and the heap keeps it for
// the driver (KeepFreedMemory in draw/frame.h).
bool HeapCanGive(size_t bytes);

// A named column that plots read as one vertex attribute.
class DataSeries {
 public:
  virtual ~DataSeries() = default;
  // How many points the series can feed.
  virtual uint64_t NumValues() const = 0;
  // Makes sure the GL buffer exists and holds the values; only the first call
  // does GL work. Needs a current GL context.
  virtual void SetupVBO() = 0;
  // The GL buffer name to bind as the attribute's source; before SetupVBO it
  // prints "Trying to use VBO without inititalizing!" and returns 0.
  virtual uint32_t VBO() const = 0;
  // The finite range of all values, known from loading on, so that fitting
  // the view never reads the values again.
  virtual FiniteRange Range() const = 0;
  // The value of point index, which must be below NumValues(). Once the
  // buffer is filled it is read back from it (a current GL context is then
  // needed).
  virtual float ValueAt(uint64_t index) const = 0;
};

// Values loaded from a CSV file, in file order. The values are needed on
// the CPU only until their buffer is filled; then they are released, as the
// buffer is never refilled and nothing reads them again.
class DataSeriesArr : public DataSeries {
 public:
  DataSeriesArr() = default;
  // Takes the values and gathers their finite range.
  explicit DataSeriesArr(std::vector<float> values) : data(std::move(values)), range(FiniteRangeOf(data)) {}

  // The number of entries in data until the buffer is filled, the number
  // uploaded from then on.
  uint64_t NumValues() const override { return vboGenerated ? uploaded : data.size(); }
  // The values SetupVBO uploads: data (empty once uploaded).
  const std::vector<float>& AllValues() const { return data; }
  // First call: generates vbo, fills it with data (4 bytes per value,
  // GL_STATIC_DRAW), makes order from it and releases data; no vertex array and no
  // GL_ARRAY_BUFFER stays bound. An empty series gets an empty buffer. When
  // the memory for the driver's copy cannot be had (canHold refuses that
  // many bytes, or the driver stores fewer), the buffer stays empty,
  // outOfMemory is set and NumValues is 0. Needs a current GL context.
  void SetupVBO() override;
  uint32_t VBO() const override;
  FiniteRange Range() const override { return range; }
  float ValueAt(uint64_t index) const override;

  std::vector<float> data;
  FiniteRange range;          // of the values given to the constructor
  uint32_t vbo = 0;           // 0 until the buffer is made
  bool vboGenerated = false;  // true once the buffer is made and filled
  uint64_t uploaded = 0;      // how many values the buffer holds
  // Made from data by SetupVBO before data is released: whether the values
  // are finite and ascending, and the sparse index of them when they are.
  AscendingIndex order;
  bool outOfMemory = false;  // the upload found no memory: the buffer is empty
  // Asked before the upload and before a followed series' buffer grows:
  // whether the driver's copy of that many bytes can be had now.
  std::function<bool(size_t bytes)> canHold = HeapCanGive;
};

// One value that stands for every point.
class DataSeriesConst : public DataSeries {
 public:
  DataSeriesConst() = default;
  explicit DataSeriesConst(float constant) : value(constant) {}

  // 4294967295, the largest unsigned 32-bit value: a constant never lowers a
  // plot's point count.
  uint64_t NumValues() const override { return 0xFFFFFFFFu; }
  // Puts value into dummy as its one entry, then sets dummy's buffer up (the
  // upload happens on the first call only). Needs a current GL context.
  void SetupVBO() override;
  // dummy's buffer.
  uint32_t VBO() const override { return dummy.VBO(); }
  // value alone (empty when it is not finite).
  FiniteRange Range() const override;
  // value, for every index.
  float ValueAt(uint64_t) const override { return value; }

  float value = 0;
  DataSeriesArr dummy;  // holds the one-value list and the buffer made from it
};

// The chart's series by name; a name once stored is never replaced.
using SeriesMap = std::map<std::string, std::unique_ptr<DataSeries>>;

}  // namespace graph
