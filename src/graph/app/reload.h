// Replacing the chart by one built anew from the configuration (key R):
// what carries over from the old chart to the new one, and the release of
// the old chart's GL objects, which nothing draws from again.
#pragma once

#include "graph/draw/chart.h"

namespace graph {

// Carries the visibility of old's plots over to fresh's by plot name: a
// plot takes the Hide flag of the first old plot of its name. A plot of a
// new name is hidden when the isolation goes on, that is when old had a
// hidden plot and some visible old plot has a namesake in fresh; otherwise
// every plot of fresh is shown, as an isolation whose plot is gone is over.
// Pure logic, no GL.
void CarryIsolation(const Chart& old, Chart& fresh);

// Deletes the vertex arrays of chart's plots and the buffers of its series
// and of their log copies, and forgets them (names 0, nothing generated). Needs a current GL context.
void ReleaseChart(Chart& chart);

}  // namespace graph
