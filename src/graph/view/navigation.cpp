// Navigation: the events the window notes, and what counts as one jump of
// the view.
#include "graph/view/navigation.h"

#include <utility>

#include "graph/view/redraw.h"

namespace graph {

void NoteNavigationKey(NavigationEvents& events, int key, int action) {
  // Key repeats leave the flags alone. Each side has its own flag, so letting go of one Shift
  // while the other is down still counts as Shift held.
  if (action == kKeyActionPress || action == kKeyActionRelease) {
    const bool down = action == kKeyActionPress;
    HeldModifiers& held = events.modifiers;
    if (key == kKeyLeftShift) held.leftshift = down;
    if (key == kKeyRightShift) held.rightshift = down;
    if (key == kKeyLeftControl) held.leftcontrol = down;
    if (key == kKeyRightControl) held.rightcontrol = down;
    if (key == kKeyLeftAlt) held.leftalt = down;
    if (key == kKeyRightAlt) held.rightalt = down;
  }
  // From here on only a fresh press counts, so holding Backspace down adds one history step, not a
  // stream of them.
  if (action != kKeyActionPress) return;
  if (key == kKeyBackspace)
    events.historysteps.push_back(events.modifiers.Shift() ? HistoryStep::Forward : HistoryStep::Back);
  if (key == kKeyEscape) ++events.escapes;
}

void NoteWheelStep(NavigationEvents& events, ChartView& view, double xoff, double yoff, CursorPosition cursor,
                   int dimx, int dimy) {
  // The wheel changes the view at once, so the view before the first step is kept for Controls,
  // which takes and clears it. Further steps before then must not overwrite it.
  if (!events.beforewheel) events.beforewheel = view;
  WheelStep(view, xoff, yoff, events.modifiers, cursor, dimx, dimy);
}

Navigation::Navigation(const ChartView& start) { history_.Record(NewChartView(), start); }

std::optional<PickRequest> Navigation::Controls(InputSource& input, int dimx, int dimy, ChartView& view,
                                                MouseState& mouse, NavigationEvents& events,
                                                Clock::time_point now) {
  // ---- Wheel steps: a run goes on until a pause ----------------------------
  if (std::optional<ChartView> beforewheel = std::exchange(events.beforewheel, std::nullopt)) {
    // The view already contains the new steps, so the old run is closed at the view from before
    // them. A run begun by the controls is not split here; the wheel steps join it.
    if (runstart_ && runofwheel_ && now - lastwheel_ > kWheelPause) CloseRun(*beforewheel);
    if (!runstart_) {
      runstart_ = *beforewheel;
      runofwheel_ = true;
    }
    lastwheel_ = now;
  }

  // ---- Back and forward ----------------------------------------------------
  for (HistoryStep step : std::exchange(events.historysteps, {})) {
    // A run under way is a jump of its own, the first to go back from.
    CloseRun(view);
    // Without a view to go to, the current one stays. Only the first step of the batch can find a
    // run open, since closing clears it.
    const std::optional<ChartView> to = step == HistoryStep::Back ? history_.Back(view) : history_.Forward(view);
    if (to) view = *to;
  }

  // ---- The controls, the left button through box zoom ----------------------
  if (std::exchange(events.escapes, 0) > 0) box_.Cancel();
  const ChartView beforecontrols = view;
  BoxZoomInput boxinput(input, box_, events.modifiers.Shift() && !Turned(view));
  std::optional<PickRequest> pick = ApplyControls(boxinput, dimx, dimy, view, mouse);
  // Any change by the keys or buttons shows up as a difference in the view. It ends a wheel run at
  // the view before the change, while a controls run already open keeps its earlier start.
  if (!SameView(beforecontrols, view)) {
    if (runstart_ && runofwheel_) CloseRun(beforecontrols);
    if (!runstart_) {
      runstart_ = beforecontrols;
      runofwheel_ = false;
    }
  }
  if (std::optional<BoxFinish> finish = box_.TakeFinish()) {
    if (finish->pick) pick = finish->pick;
    std::optional<ChartView> zoomed;
    if (finish->zoom) zoomed = BoxView(view, *finish->zoom, dimx, dimy);
    if (zoomed) {
      // The open run is recorded before the box zoom, so the two become separate jumps in the
      // order they happened.
      CloseRun(view);
      history_.Record(view, *zoomed);
      view = *zoomed;
    }
  }
  // Settle compares against this view to find changes made after the controls ran.
  aftercontrols_ = view;
  return pick;
}

void Navigation::Settle(const ChartView& view, bool held) {
  // A change from elsewhere becomes a jump of its own, after any open run is closed at the view
  // the controls left.
  if (!SameView(aftercontrols_, view)) {
    CloseRun(aftercontrols_);
    history_.Record(aftercontrols_, view);
  }
  // A controls run lasts while held is true, so a whole drag is one jump. A wheel run stays open
  // here, because its end is judged by the pause before the next wheel step.
  if (!held && runstart_ && !runofwheel_) CloseRun(view);
  aftercontrols_ = view;
}

void Navigation::CloseRun(const ChartView& current) {
  // Lets callers close without first checking for a run. However many iterations a run spans, it
  // is recorded once, from its start to current.
  if (!runstart_) return;
  history_.Record(*runstart_, current);
  runstart_.reset();
}

}  // namespace graph
