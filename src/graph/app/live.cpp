// Reload on R and the followed files, between the frames of the loop.
#include "graph/app/live.h"

#include <chrono>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "graph/app/load_beside.h"
#include "graph/app/reload.h"
#include "graph/app/reload_memory.h"
#include "graph/data/load_series.h"
#include "graph/data/time_columns.h"
#include "graph/draw/chart_fit.h"
#include "graph/draw/log_series.h"
#include "graph/view/redraw.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

LiveChart::LiveChart(std::string configfile, const Config& config, const Chart& chart, const ChartView& view,
                     std::function<void()> wake)
    : configfile_(std::move(configfile)),
      startconfig_(configfile_.empty() ? config : Config{}),
      wake_(std::move(wake)),
      fitconfigured_(config.View.Fit),
      keepfitted_(config.View.Fit),
      fitted_(view) {
  StartFollowing(config, chart);
}

void LiveChart::StartFollowing(const Config& config, const Chart& chart) {
  std::vector<FileFollower::Followed> files;
  followednames_.clear();
  followedorigin_ = std::make_shared<FollowedOrigin>(FollowStartOrigin(chart.Times));
  for (size_t i = 0; i < config.CSVSources.size(); ++i) {
    if (!Followed(config, config.CSVSources[i])) continue;
    // Only sources that own a series: one whose file did not open, or whose
    // names were all taken, has nothing to append to.
    bool owns = false;
    for (const auto& [name, series] : chart.Data) {
      auto* followed = dynamic_cast<const FollowedSeries*>(series.get());
      owns = owns || (followed && followed->source == i);
    }
    if (!owns) continue;
    files.push_back({i, config.CSVSources[i], followedorigin_});
    followednames_[i] = config.CSVSources[i].Filename;
  }
  if (files.empty()) return;
  try {
    follower_ = std::make_unique<FileFollower>(files, wake_);
  } catch (const std::system_error& error) {
    // No thread to watch them (an address-space limit leaves no room for
    // its stack): the chart shows what the files held at start.
    for (const FileFollower::Followed& file : files)
      korvo::Println("Cannot follow", korvo::EscapeName(file.source.Filename) + ":", error.code().message());
  }
}

void LiveChart::StopFollowing() { follower_.reset(); }

bool LiveChart::FinishReload(Scene& scene) {
  if (reloadseries_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  ReloadMemory memory;
  std::optional<Chart> built = BuildLoadedChart(*reloading_, reloadseries_);
  if (!built) {
    // The chart on screen stays, and goes on following its files.
    korvo::Println("Cannot load", korvo::EscapeName(configfile_) + ":", "out of memory");
    reloading_.reset();
    return false;
  }
  StopFollowing();
  Chart fresh = std::move(*built);
  CarryIsolation(scene.chart, fresh);
  ReleaseChart(scene.chart);
  scene.chart = std::move(fresh);
  UpdatePlots(scene.chart);
  fitconfigured_ = reloading_->View.Fit;
  StartFollowing(*reloading_, scene.chart);
  reloading_.reset();
  return true;
}

bool LiveChart::Stop() {
  StopFollowing();
  stopped_ = true;
  return reloading_.has_value();
}

std::optional<FollowPace::Clock::duration> LiveChart::WaitLimit(FollowPace::Clock::time_point now) {
  if (stopped_ || !follower_ || !follower_->Waiting()) return std::nullopt;
  return pace_.Left(now);
}

bool LiveChart::Update(const KeyPresses& presses, Scene& scene, ChartView& view, bool drawing,
                       FollowPace::Clock::time_point now) {
  if (stopped_) return false;
  if (presses.fit > 0) {
    keepfitted_ = fitconfigured_;
    fitted_ = view;
  }
  if (presses.reload > 0 && !reloading_) {
    korvo::Result<Config> config = configfile_.empty() ? korvo::Result<Config>(startconfig_) : ConfigFromFile(configfile_);
    if (!config) {
      korvo::Println(config.error().text);
    } else {
      reloadseries_ = LoadSeriesBeside(*config, wake_, OriginToKeep(scene.chart.Times));
      reloading_ = std::move(*config);
    }
  }
  const bool reloaded = reloading_ && FinishReload(scene);

  bool grown = false;
  if (follower_ && (drawing || pace_.Due(now))) {
    // What appending costs is counted for the benchmark, not here.
    AppendCounters counters;
    try {
      for (auto& [index, batch] : follower_->Take(FollowPace::kTakeValues)) {
        // A buffer memory would not let grow: that file's series keep
        // what they show, and the other files go on.
        if (!AppendBatch(scene.chart, index, batch, counters))
          korvo::Println("Stopped following", korvo::EscapeName(followednames_[index]) + ":", "out of memory");
        grown = true;
      }
    } catch (const std::bad_alloc&) {
      // The chart keeps what it has; what the files gain no longer fits.
      korvo::Println("Stopped following", korvo::EscapeName(configfile_) + "'s files:", "out of memory");
      StopFollowing();
      grown = true;
    }
    if (grown) {
      TakeFollowedOrigin(scene.chart.Times, *followedorigin_);
      UpdatePlots(scene.chart);
      SyncLogAxes(scene.chart, scene.logAxes);
      pace_.Taken(now);
    }
  }
  if (grown && keepfitted_) {
    if (SameView(view, fitted_)) {
      view = FitChart(scene.chart, view);
      fitted_ = view;
    } else {
      keepfitted_ = false;
    }
  }
  return reloaded || grown;
}

}  // namespace graph
