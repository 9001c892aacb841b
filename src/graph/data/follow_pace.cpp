// The pace at which followed data is taken for frames.
#include "graph/data/follow_pace.h"

namespace graph {

bool FollowPace::Due(Clock::time_point now) const { return !any_ || now - last_ >= kPeriod; }

void FollowPace::Taken(Clock::time_point now) {
  any_ = true;
  last_ = now;
}

FollowPace::Clock::duration FollowPace::Left(Clock::time_point now) const {
  return Due(now) ? Clock::duration::zero() : last_ + kPeriod - now;
}

}  // namespace graph
