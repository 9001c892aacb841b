// Bands of window rows drawn on threads of their own, with the calling
// thread answering for the stop.
#include "graph/draw/cpu_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "graph/draw/driver_floats.h"

namespace graph {

namespace {

// Threads running work(i) for the indexes taken from next, as many as
// wanted and can start, each under the driver's float rules.
std::vector<std::thread> StartThreads(unsigned wanted, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  threads.reserve(wanted);
  for (unsigned i = 0; i < wanted; ++i) {
    try {
      threads.emplace_back([&work] {
        const DriverFloatRules rules;
        work();
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads;
}

// Every band on the calling thread, which asks stop itself.
class InlinePass : public BandProgress {
 public:
  explicit InlinePass(const std::function<bool()>& stop) : stop_(stop) {}

  bool Checkpoint() override {
    if (!ended_ && stop_ && stop_()) ended_ = stopped_ = true;
    return !ended_;
  }
  bool Ended() const override { return ended_; }

  PassEnd Run(unsigned bands, int height, const BandDraw& draw) {
    const DriverFloatRules rules;
    for (unsigned band = 0; band < bands && !ended_; ++band)
      if (!draw(RowsOfBand(band, bands, height), *this)) return PassEnd::Refused;
    return stopped_ ? PassEnd::Stopped : PassEnd::Drawn;
  }

 private:
  const std::function<bool()>& stop_;
  bool ended_ = false;
  bool stopped_ = false;
};

// Bands taken one at a time by worker threads; the calling thread waits,
// woken at each checkpoint a band reaches to ask stop.
class ThreadedPass : public BandProgress {
 public:
  ThreadedPass(unsigned bands, int height, const BandDraw& draw) : bands_(bands), height_(height), draw_(draw) {}

  bool Checkpoint() override {
    {
      std::lock_guard lock(mutex_);
      ++reached_;
    }
    woken_.notify_one();
    return !Ended();
  }
  bool Ended() const override { return ended_.load(std::memory_order_relaxed); }

  // Nothing when no worker could start (the caller then draws inline).
  std::optional<PassEnd> Run(const std::function<bool()>& stop) {
    const std::function<void()> work = [this] { Work(); };
    std::vector<std::thread> workers = StartThreads(bands_, work);
    if (workers.empty()) return std::nullopt;
    bool stopped = false;
    {
      std::unique_lock lock(mutex_);
      uint64_t asked = 0;
      while (finished_ < workers.size()) {
        woken_.wait(lock, [&] { return finished_ == workers.size() || reached_ > asked; });
        if (reached_ <= asked) continue;
        asked = reached_;
        if (Ended() || !stop) continue;
        lock.unlock();
        const bool answer = stop();
        lock.lock();
        if (answer) {
          stopped = true;
          ended_ = true;
        }
      }
    }
    for (std::thread& worker : workers) worker.join();
    if (refused_) return PassEnd::Refused;
    return stopped ? PassEnd::Stopped : PassEnd::Drawn;
  }

 private:
  void Work() {
    for (unsigned band = next_++; band < bands_ && !Ended(); band = next_++) {
      if (!draw_(RowsOfBand(band, bands_, height_), *this)) {
        refused_ = true;
        ended_ = true;
      }
    }
    {
      std::lock_guard lock(mutex_);
      ++finished_;
    }
    woken_.notify_one();
  }

  const unsigned bands_;
  const int height_;
  const BandDraw& draw_;
  std::atomic<unsigned> next_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> refused_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
  uint64_t reached_ = 0;   // checkpoints passed by all bands; under mutex_
  size_t finished_ = 0;    // workers done; under mutex_
};

}  // namespace

BandRows RowsOfBand(unsigned band, unsigned bands, int height) {
  const auto at = [&](unsigned b) { return int(int64_t(height) * b / bands); };
  return {at(band), at(band + 1)};
}

unsigned BandOfRows(BandRows rows, unsigned bands, int height) {
  unsigned band = 0;
  while (band + 1 < bands && RowsOfBand(band + 1, bands, height).first <= rows.first) ++band;
  return band;
}

void RunOnThreads(unsigned count, const std::function<void(unsigned index)>& work) {
  std::atomic<unsigned> next{0};
  const std::function<void()> take = [&] {
    for (unsigned index = next++; index < count; index = next++) work(index);
  };
  std::vector<std::thread> threads = count > 1 ? StartThreads(count, take) : std::vector<std::thread>{};
  if (threads.empty()) {
    const DriverFloatRules rules;
    take();
  }
  for (std::thread& thread : threads) thread.join();
}

unsigned BandCount(unsigned forced, int height) {
  const unsigned wanted = forced != 0 ? forced : std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(wanted, 1u, std::min(kMostBands, unsigned(std::max(height, 1))));
}

PassEnd DrawInBands(unsigned bands, int height, const std::function<bool()>& stop, const BandDraw& draw) {
  bands = std::clamp(bands, 1u, unsigned(std::max(height, 1)));
  if (bands > 1) {
    ThreadedPass pass(bands, height, draw);
    if (std::optional<PassEnd> end = pass.Run(stop)) return *end;
  }
  InlinePass pass(stop);
  return pass.Run(bands, height, draw);
}

}  // namespace graph
