// One frame, stage by stage. Every stage is entered with the window's
// viewport, which the entry sets: the chart is drawn into the lower-left
// dimx x dimy part of staging. The viewport and the line width go through
// the pipeline, which records them for staging, so that stage 0 clears only
// what the frames since its last clear drew into instead of all 4096 x 4096
// pixels.
#include "graph/draw/frame.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "graph/data/memory_budget.h"
#include "graph/draw/axes.h"
#include "graph/draw/time_axis.h"
#include "korvo/print.h"

namespace graph {

namespace {

// The window size for the candle and copy programs; stages without the
// uniform skip it.
void SetScreenres(const korvo::Pipeline& pipeline, int dimx, int dimy) {
  if (GLint location = pipeline.UniLoc("screenres"); location != -1) glUniform2f(location, float(dimx), float(dimy));
}

// ---- Stages 0-2: scatter plots, line plots, candles ------------------------
void DrawPlots(Scene& scene, int dimx, int dimy) {
  SetScreenres(scene.pipeline, dimx, dimy);
  DrawChartPlots(scene.chart, scene.pipeline, scene.plotPath, dimx, dimy, scene.cpuMarks);
}

// ---- Stage 3: axes, ticks and labels, the value readout and the legend -----
void DrawAxes(Scene& scene, const ChartView& view, const Transform& graphxfrm, int dimx, int dimy) {
  scene.pipeline.SetLineWidth(2.0f);
  scene.axesvao.Bind();
  glUniformMatrix4fv(scene.pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, graphxfrm.data());
  Axis2D visible = Axes(view);
  visible.logx = scene.logAxes.x, visible.logy = scene.logAxes.y;
  const TimeAxes times = TimeAxesOf(scene.chart);
  visible.timex = times.x, visible.timey = times.y;
  const bool cutShort = visible.Lines(scene.axesdata) > 0;
  if (cutShort && !scene.axesCutShort) korvo::Println(kAxesGuardMessage);
  scene.axesCutShort = cutShort;
  // A failed upload leaves the previous lines; they are drawn all the same.
  (void)scene.axesvao.AddVbof(1, scene.axesdata, 3);
  glDrawArrays(GL_LINES, 0, GLsizei(scene.axesdata.size() / 3));
  DrawReadout(scene.readout, scene.pipeline, graphxfrm, dimx, dimy);
  DrawHover(scene.hover, scene.pipeline, scene.readout, dimx, dimy);
  DrawLegend(scene.legend, scene.pipeline, scene.chart, dimx, dimy);
}

// ---- Stage 4: staging's colour to the window -------------------------------
void CopyToWindow(Scene& scene, int dimx, int dimy) {
  SetScreenres(scene.pipeline, dimx, dimy);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

}  // namespace

korvo::Result<Scene> NewScene() {
  Scene scene;
  scene.axesvao = korvo::NewVao();
  glEnable(GL_TEXTURE_2D);
  korvo::Result<korvo::Pipeline> pipeline = korvo::LoadNamedPipeline("graph");
  if (!pipeline) return korvo::Fail(pipeline.error());
  scene.pipeline = std::move(*pipeline);
  return scene;
}

void KeepFreedMemory() {
  // Blocks larger than the mmap threshold would each be mapped anew, in
  // small pages, and unmapped when freed.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Grows the heap and marks it for huge pages, then frees the block: it
  // stays as the heap's free top (below the trim threshold), and what is
  // allocated next is carved from it. Untouched, it takes no memory.
  // Under an address-space limit (ulimit -v) the block counts in full,
  // touched or not, and would leave the values no room. So does every
  // arena malloc gives a thread (64 MiB each, used or not): the loader's,
  // the driver's and the drawing threads' took 500 MiB of a 2.4 GiB limit.
  // They share the main heap instead.
  if (MemorySources::System().addressSpaceLimit()) {
    mallopt(M_ARENA_MAX, 1);
    return;
  }
  constexpr size_t kHugeHeapBytes = size_t(768) << 20;
  constexpr uintptr_t kHugePageBytes = uintptr_t(2) << 20;
  void* block = std::malloc(kHugeHeapBytes);
  if (block == nullptr) return;
  const uintptr_t start = (uintptr_t(block) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const uintptr_t end = (uintptr_t(block) + kHugeHeapBytes) & ~(kHugePageBytes - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(block);
}

void DrawFrame(Scene& scene, const ChartView& view, int dimx, int dimy) {
  Transform graphxfrm = view.GraphXfrm();
  scene.chart.View = view;
  SyncLogAxes(scene.chart, scene.logAxes);

  // Each stage is entered with the window's viewport: staging's own would
  // make stage 0's next clear cover all 4096 x 4096 pixels.
  scene.pipeline.UseStage(0, 0, 0, dimx, dimy);
  DrawPlots(scene, dimx, dimy);
  scene.pipeline.Step(0, 0, dimx, dimy);
  DrawPlots(scene, dimx, dimy);
  scene.pipeline.Step(0, 0, dimx, dimy);
  DrawPlots(scene, dimx, dimy);
  scene.pipeline.Step(0, 0, dimx, dimy);
  DrawAxes(scene, view, graphxfrm, dimx, dimy);
  DrawBoxOutline(scene.boxoutline, scene.pipeline, dimx, dimy);
  scene.pipeline.Step(0, 0, dimx, dimy);
  CopyToWindow(scene, dimx, dimy);
}

}  // namespace graph
