// Live data: the chart follows what changes on disk. R reloads the
// configuration and its CSV files and replaces the chart, the view and an
// isolated plot staying as they are (reload.h); followed CSV files
// (`Follow`) are watched, and what they gain is appended to their series
// between frames (follow_watch.h, followed_series.h). With View.Fit on,
// the view stays fitted to the followed data until the user moves it; F
// fits it again and resumes that. Without R and without followed files
// nothing here acts. Main thread only, with the GL context current.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "graph/app/press_keys.h"
#include "graph/data/config.h"
#include "graph/data/follow_pace.h"
#include "graph/data/follow_watch.h"
#include "graph/draw/chart.h"
#include "graph/draw/followed_series.h"
#include "graph/draw/frame.h"
#include "graph/view/view.h"

namespace graph {

class LiveChart {
 public:
  // configfile: the file R reads again (empty: R reads the CSV files of
  // config again, for a run on data files); config and chart: what the run
  // started with; view: the view it starts with. Starts following the
  // chart's followed files at once. wake is called from other threads when
  // a reload's files are read or a followed file gained lines, to wake a
  // loop waiting for window events.
  LiveChart(std::string configfile, const Config& config, const Chart& chart, const ChartView& view,
            std::function<void()> wake);

  // One iteration of the frame loop, after the once-per-press keys were
  // applied to view: an R press reads the configuration now (one that
  // cannot be read or decoded prints its error line and changes nothing)
  // and starts reading its CSV files beside the window, presses while that
  // goes on are not counted again; once they are read, the new chart
  // replaces scene.chart and the old one's GL objects are released. Then
  // what followed files gained is appended, at most a slice of
  // FollowPace::kTakeValues values (the rest waits for the next
  // iterations), point counts and pick ranges are laid out again, and a
  // view kept fitted is fitted anew: when
  // drawing (a frame is drawn this iteration for another reason) or when
  // the pace allows it at now (follow_pace.h); otherwise it waits, and
  // WaitLimit says until when. Returns true when the chart changed, so
  // that a frame must be drawn.
  bool Update(const KeyPresses& presses, Scene& scene, ChartView& view, bool drawing,
              FollowPace::Clock::time_point now);

  // How long the loop may wait for window events at now before followed
  // data that waits is due; nothing when none waits, so that the loop
  // waits for events alone.
  std::optional<FollowPace::Clock::duration> WaitLimit(FollowPace::Clock::time_point now);

  // Stops following, so that no followed file prints after the run's last
  // line; R and Update do nothing after it. True when a reload's CSV files
  // are still being read: their reader is not waited for, so the caller must
  // end the run without letting it print after the last line.
  bool Stop();

 private:
  void StartFollowing(const Config& config, const Chart& chart);
  void StopFollowing();
  bool FinishReload(Scene& scene);

  std::string configfile_;
  Config startconfig_;  // what R reads again without a configuration file
  std::function<void()> wake_;
  bool fitconfigured_;  // the configuration's View.Fit
  bool keepfitted_;     // followed data refits the view while it is the fitted one
  ChartView fitted_;    // the view the last fit gave
  std::unique_ptr<FileFollower> follower_;
  std::map<size_t, std::string> followednames_;  // file of each followed source, by index
  std::shared_ptr<FollowedOrigin> followedorigin_;  // where followed time columns count from
  FollowPace pace_;
  bool stopped_ = false;
  std::optional<Config> reloading_;
  std::future<LoadedSeries> reloadseries_;
};

}  // namespace graph
