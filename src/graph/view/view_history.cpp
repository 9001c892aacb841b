// Going back and forward through the views jumped from.
#include "graph/view/view_history.h"

#include "graph/view/redraw.h"

namespace graph {

void ViewHistory::Record(const ChartView& before, const ChartView& after) {
  if (SameView(before, after)) return;
  forward_.clear();
  // forward_ is already cleared here, so a jump from the view that is newest in back_ adds no
  // entry but still ends the way forward.
  if (!back_.empty() && SameView(back_.back(), before)) return;
  back_.push_back(before);
  if (back_.size() > kCapacity) back_.pop_front();
}

std::optional<ChartView> ViewHistory::Back(const ChartView& current) {
  if (back_.empty()) return std::nullopt;
  const ChartView previous = back_.back();
  back_.pop_back();
  forward_.push_back(current);
  return previous;
}

std::optional<ChartView> ViewHistory::Forward(const ChartView& current) {
  if (forward_.empty()) return std::nullopt;
  const ChartView next = forward_.back();
  forward_.pop_back();
  // No trim is needed: Back and Forward only move one entry between the lists, so together they
  // hold at most the kCapacity entries Record allows.
  back_.push_back(current);
  return next;
}

}  // namespace graph
