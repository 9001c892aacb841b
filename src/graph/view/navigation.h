// Navigation beyond the plain controls: box zoom (box_zoom.h), zoom at the
// cursor (cursor_zoom.h) and going back and forward through earlier views
// (view_history.h). The window's callbacks note keys and wheel steps into
// NavigationEvents; the frame loop hands them to Navigation, which runs the
// pan controls through box zoom and decides what counts as one jump of the
// view. Without Shift, Control, Alt, Backspace and Escape every control
// acts as before. Pure logic, no GL.
//
// The frame loop, per iteration:
//   auto pick = navigation.Controls(input, dimx, dimy, view, mouse, events, now);
//   ... once-per-press keys (F) ...
//   navigation.Settle(view, held);
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "graph/view/box_zoom.h"
#include "graph/view/controls.h"
#include "graph/view/cursor_zoom.h"
#include "graph/view/view.h"
#include "graph/view/view_history.h"

namespace graph {

// GLFW's codes of the keys navigation listens to, and of key actions.
inline constexpr int kKeyEscape = 256;
inline constexpr int kKeyBackspace = 259;
inline constexpr int kKeyLeftShift = 340;
inline constexpr int kKeyLeftAlt = 342;
inline constexpr int kKeyRightShift = 344;
inline constexpr int kKeyRightControl = 345;
inline constexpr int kKeyRightAlt = 346;
inline constexpr int kKeyActionRelease = 0;
inline constexpr int kKeyActionPress = 1;

// One press of Backspace: back, or with Shift forward.
enum class HistoryStep { Back, Forward };

// What the window's callbacks note between iterations.
struct NavigationEvents {
  HeldModifiers modifiers;                  // kept from event to event
  std::vector<HistoryStep> historysteps;   // Backspace presses, in order
  int escapes = 0;                          // Escape presses
  std::optional<ChartView> beforewheel;     // the view before the first wheel step since the last iteration
};

// A key event as GLFW reports it: presses and releases of Shift, Control
// and Alt update the held modifiers; a press of Backspace (repeats do not
// count) adds a step back, or forward while Shift is held; a press of
// Escape counts.
void NoteNavigationKey(NavigationEvents& events, int key, int action);

// A wheel event: applies the step to view at once (WheelStep, with the
// held modifiers) and notes the view before the first step.
void NoteWheelStep(NavigationEvents& events, ChartView& view, double xoff, double yoff, CursorPosition cursor,
                   int dimx, int dimy);

class Navigation {
 public:
  using Clock = std::chrono::steady_clock;
  // A run of wheel steps ends when no step came for this long.
  static constexpr Clock::duration kWheelPause = std::chrono::milliseconds(500);

  // The run starts at `start`, the view its View record gave: the view
  // before it (NewChartView) is the first to go back to, when it differs.
  explicit Navigation(const ChartView& start);

  // One iteration's navigation and controls, in this order: the wheel
  // steps noted since the last iteration (they were applied as they came)
  // end an earlier run of wheel steps when they follow it by more than
  // kWheelPause; Backspace presses go back or forward; Escape drops a box
  // being dragged; then ApplyControls runs with the left button passed
  // through box zoom, and a finished box zooms (a jump) or, unmoved, picks.
  // Takes the events it handles out of `events`. Returns the pick of the
  // controls or of a Shift + click.
  std::optional<PickRequest> Controls(InputSource& input, int dimx, int dimy, ChartView& view, MouseState& mouse,
                                      NavigationEvents& events, Clock::time_point now);

  // After the once-per-press keys: a change of view since Controls is a
  // jump (F). `held` says whether a key of the key table or a button was
  // held this iteration; when none was, a run of held keys or a drag ends
  // here.
  void Settle(const ChartView& view, bool held);

  // The rectangle of the box being dragged, to outline; nothing otherwise.
  std::optional<ScreenBox> Outline() const { return box_.Outline(); }

  const ViewHistory& history() const { return history_; }

 private:
  // Records the open run, if any, as one jump ending at `current`.
  void CloseRun(const ChartView& current);

  ViewHistory history_;
  BoxDrag box_;
  std::optional<ChartView> runstart_;  // the view before the run of moves under way
  bool runofwheel_ = false;            // that run is of wheel steps alone
  Clock::time_point lastwheel_{};
  ChartView aftercontrols_ = NewChartView();
};

}  // namespace graph
