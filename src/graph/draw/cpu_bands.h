// A pass of marks drawn on the CPU split into horizontal bands of window
// rows, each band drawn by a thread of its own: a band's draw writes only
// its own rows, so the bands need no locks and give the same pixels as one
// pass over all rows. Each band is drawn with the software driver's float
// rules (subnormal values taken as 0), whatever thread draws it. No GL.
#pragma once

#include <cstdint>
#include <functional>

namespace graph {

// Rows [first, end) of the window, counted from the bottom.
struct BandRows {
  int first = 0;
  int end = 0;
};

// A band's link to the pass it belongs to.
class BandProgress {
 public:
  virtual ~BandProgress() = default;
  // Called by a band's draw after every kStopCheckPoints points it went
  // over; false when the pass ends here (the stop answered true, or another
  // band could not be drawn): the draw returns at once.
  virtual bool Checkpoint() = 0;
  // Whether the pass has ended.
  virtual bool Ended() const = 0;
};

// Draws the rows of one band; false when they cannot be drawn with the
// driver's pixels, which ends the pass as refused. Called on any thread;
// must not throw.
using BandDraw = std::function<bool(BandRows rows, BandProgress& progress)>;

enum class PassEnd {
  Drawn,    // every band drawn
  Stopped,  // the stop answered true: the bands drawn only in part
  Refused,  // a band could not be drawn: the rows hold an unfinished pass
};

// Rows of band `band` of `bands` nearly equal bands over rows [0, height).
BandRows RowsOfBand(unsigned band, unsigned bands, int height);

// The index of the band, of `bands` over rows [0, height), whose rows are
// rows (RowsOfBand's inverse).
unsigned BandOfRows(BandRows rows, unsigned bands, int height);

// Runs work(0) .. work(count - 1), each on a thread of its own under the
// driver's float rules, and returns when all have ended. Threads that
// cannot start leave their indexes to those that did; with none started,
// or a count of 1, the calling thread runs them all. work must not throw.
void RunOnThreads(unsigned count, const std::function<void(unsigned index)>& work);

// The number of bands for a window height rows tall: forced when not 0,
// otherwise one per core; at least 1, at most height and at most
// kMostBands (the squares keep a list per pair of bands).
inline constexpr unsigned kMostBands = 256;
unsigned BandCount(unsigned forced, int height);

// Draws rows [0, height) as `bands` bands of nearly equal height with draw,
// one thread per band, and returns when every band has ended. The calling
// thread only waits, and asks stop (when set) at the bands' checkpoints,
// at least once for each kStopCheckPoints points a band goes over and
// never for a pass whose bands go over fewer; stop is never called on any
// other thread (it may read the window system). Threads that cannot start
// leave their bands to those that did; with none started, or one band, the
// calling thread draws every band itself and asks stop at each checkpoint.
PassEnd DrawInBands(unsigned bands, int height, const std::function<bool()>& stop, const BandDraw& draw);

}  // namespace graph
