// The pace of followed data: what followed files gain is taken for a frame
// at most once per period, so that a file written to in many small steps
// costs a few frames per second instead of one frame per write. Taking is
// what is paced, not drawing: until data is taken the chart, its point
// counts and its pick ranges stay those of the frame on screen. A frame
// drawn for another reason takes what waits at once, up to a slice.
// Pure logic.
#pragma once

#include <chrono>
#include <cstddef>

namespace graph {

class FollowPace {
 public:
  using Clock = std::chrono::steady_clock;
  // Data that arrives just after a take waits one period, then the frame
  // that draws it, and then the X server shows it (some 15 ms more here):
  // 50 ms keeps that under the 100 ms plus one frame that a followed point
  // may take with room to spare, and caps frames for data at 20 a second.
  static constexpr Clock::duration kPeriod = std::chrono::milliseconds(50);
  // The most values one take appends: a burst (a large file written at
  // once) is taken in slices of this size, a frame after each, so that
  // input waits for one slice and one frame, not for the whole burst.
  // Appending 8 MB of values takes 10-30 ms here (more when a buffer
  // outgrows its capacity); smaller slices would only add frames, each of
  // the whole chart, to the burst's time.
  static constexpr size_t kTakeValues = size_t(1) << 21;

  // True when data that waits may be taken at now: nothing was taken yet,
  // or the last take was kPeriod or more before now.
  bool Due(Clock::time_point now) const;
  // Records a take at now.
  void Taken(Clock::time_point now);
  // How long after now data that waits becomes due: zero when it is due.
  Clock::duration Left(Clock::time_point now) const;

 private:
  bool any_ = false;
  Clock::time_point last_{};
};

}  // namespace graph
