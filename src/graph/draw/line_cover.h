// What a band of window rows drawn from the last line segment backwards
// already holds (cpu_lines.h): the record that lets a segment wholly under
// later ones be passed over.
#pragma once

#include <cstdint>
#include <vector>

namespace graph {

// What a band drawn from the last segment backwards already holds: a pixel
// written there is final, since what a later segment covers stays covered.
// Per pixel of the band whether it is written, and per column a run of
// rows [low, high] known written (empty when low > high), which lets a
// segment inside it be passed over unseen. Reused from frame to frame.
struct LineCover {
  std::vector<uint8_t> written;
  std::vector<int> low, high;
  // The rows one segment wrote, bottom to top: band row, first and last
  // column.
  struct Run {
    int row, first, last;
  };
  std::vector<Run> runs;
  // Nothing written in a band of dimx x rows pixels.
  void Reset(int dimx, int rows);
};

}  // namespace graph
