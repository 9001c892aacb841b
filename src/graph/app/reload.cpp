// Carrying the isolation over to a reloaded chart, and releasing the GL
// objects of the chart it replaces.
#include "graph/app/reload.h"

#include <map>
#include <string>

#include "korvo/err.h"
#include "korvo/gl.h"

namespace graph {

namespace {

// Passes plot visibility from an old chart to its replacement and frees a chart's GL objects.
// CarryIsolation writes nothing but Hide in fresh, while ReleaseChart clears the generated flags,
// so a second release skips what is already gone.
void ReleaseBuffer(DataSeriesArr& series) {
  if (!series.vboGenerated) return;
  glDeleteBuffers(1, &series.vbo);
  series.vbo = 0;
  series.vboGenerated = false;
  series.uploaded = 0;
}

}  // namespace

void CarryIsolation(const Chart& old, Chart& fresh) {
  std::map<std::string, bool> hidden;  // by name, the first old plot's flag
  bool anyHidden = false;
  for (const Plot& plot : old.Plots) {
    // emplace keeps the first flag of a repeated name, yet anyHidden counts later namesakes too.
    hidden.emplace(plot.Name, plot.Hide);
    anyHidden = anyHidden || plot.Hide;
  }
  bool goesOn = false;
  for (const Plot& plot : fresh.Plots) {
    auto found = hidden.find(plot.Name);
    goesOn = goesOn || (anyHidden && found != hidden.end() && !found->second);
  }
  // Needs goesOn settled over all plots first. With old A shown and B hidden, fresh A and C leave
  // C hidden; fresh B and C are both shown.
  for (Plot& plot : fresh.Plots) {
    auto found = hidden.find(plot.Name);
    plot.Hide = goesOn && (found != hidden.end() ? found->second : true);
  }
}

void ReleaseChart(Chart& chart) {
  for (Plot& plot : chart.Plots) {
    if (!plot.vaoGenerated) continue;
    glDeleteVertexArrays(1, &plot.vao);
    plot.vao = 0;
    plot.vaoGenerated = false;
  }
  for (const SeriesMap* map : {&chart.Data, &chart.LogData}) {
    for (auto& [name, series] : *map) {
      if (auto* values = dynamic_cast<DataSeriesArr*>(series.get())) ReleaseBuffer(*values);
      if (auto* constant = dynamic_cast<DataSeriesConst*>(series.get())) ReleaseBuffer(constant->dummy);
    }
  }
  korvo::DumpErr();
}

}  // namespace graph
