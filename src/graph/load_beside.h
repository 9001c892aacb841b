// Loading beside the window: the chart's series are read on a worker thread
// while the main thread keeps serving the window (Q and the close button
// answer at once, even while a named pipe stalls) and makes what needs GL.
// Only reading and parsing leave the main thread; every GL object is still
// made there, from the finished series.
#pragma once

#include <functional>
#include <future>

#include "graph/config.h"
#include "graph/series.h"

namespace graph {

// Starts LoadSeries(config) on a thread of its own and returns the series
// to come. ready is called on that thread right after they are there, to
// wake a main thread that waits for window events (glfwPostEmptyEvent). The
// thread is detached: a run that ends while it still reads does not wait
// for it. Its messages come out on standard output as it goes.
std::future<SeriesMap> LoadSeriesBeside(Config config, std::function<void()> ready);

}  // namespace graph
