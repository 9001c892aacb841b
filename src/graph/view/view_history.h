// The views the user has jumped from, to go back and forward through them
// (Backspace, Shift + Backspace). A jump is any move of the view the user
// would want to undo as one: a fit, a box zoom, the start view, a whole
// drag, a run of wheel steps or of held keys. What counts as a jump is
// decided by the caller (navigation.h); this keeps the two lists. Views are
// kept as they are, so going back restores one bit for bit. Pure logic, no
// GL.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "graph/view/view.h"

namespace graph {

class ViewHistory {
 public:
  // Views kept to go back to; a jump beyond it forgets the oldest.
  static constexpr size_t kCapacity = 100;

  // A jump from `before` to `after`: before becomes the view to go back
  // to, and the views to go forward to are forgotten. A jump that changes
  // nothing (after has the same bits as before) records nothing and keeps
  // them; nor is before kept twice in a row when it is the newest entry
  // already.
  void Record(const ChartView& before, const ChartView& after);

  // The view before the current one, and `current` kept to go forward to;
  // nothing when there is none to go back to.
  std::optional<ChartView> Back(const ChartView& current);

  // The view that Back left, and `current` kept to go back to; nothing
  // when there is none.
  std::optional<ChartView> Forward(const ChartView& current);

  size_t BackCount() const { return back_.size(); }
  size_t ForwardCount() const { return forward_.size(); }

 private:
  std::deque<ChartView> back_;     // newest at the end
  std::deque<ChartView> forward_;  // nearest at the end
};

}  // namespace graph
