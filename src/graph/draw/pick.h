// Point picking: a click released without movement names the point under
// the cursor and isolates its plot. The pick reads the id attachment of the
// off-screen buffer "staging", as drawn in the frame the user saw.
#pragma once

#include <cstdint>
#include <span>

#include "graph/draw/chart.h"
#include "korvo/pipeline.h"

namespace graph {

// The row length of the id attachment read back: staging is 4096 wide.
inline constexpr int64_t kClickTraceStride = 4096;

// The first nonzero id among the nine probes around the click, in the order
// centre, right, left, above, below, above right, above left, below left,
// below right; 0 when all are 0. x0 and y0 are the click position truncated
// toward zero (screen coordinates from the top left), h the framebuffer
// height. The probe (dx, dy) reads clicktrace[(x0 + dx) + (h - y0 + dy) *
// 4096]; an index outside the list reads 0.
uint32_t ProbeClickTrace(std::span<const uint32_t> clicktrace, int64_t x0, int64_t y0, int64_t h);

// The same probes on a part of the list: part holds the elements from index
// partstart on of a list of size elements. Probes inside the list but
// outside the part read 0, so the part must hold every element a probe can
// reach.
uint32_t ProbeClickTrace(std::span<const uint32_t> part, int64_t partstart, int64_t size, int64_t x0, int64_t y0,
                         int64_t h);

// The id the pick finds in attachment 1 of staging: what ProbeClickTrace
// finds in staging.ReadUint32(1), read back from only the rows the nine
// probes can reach (five rows of 4096 values, 80 KiB, instead of 64 MiB).
// x0 and y0 are the truncated click position, h the framebuffer height.
// Needs a current GL context.
uint32_t PickedId(const korvo::Fbo& staging, int64_t x0, int64_t y0, int64_t h);

// Isolates the plot owning id: prints "<Name> <offset>" and shows that plot
// while flipping Hide of every other. An id no plot owns (0 included)
// prints nothing and changes nothing. Returns the plot and offset found,
// (-1, -1) for none.
PlotAndOffset IsolatePickedPlot(Chart& chart, uint32_t id);

// The whole pick at the remembered press position (screen coordinates,
// double) with framebuffer height dimy: reads back the part of staging's id
// attachment the probes reach (PickedId), probes it and isolates the plot
// found. Does nothing when the pipeline has
// no "staging" buffer. Returns what IsolatePickedPlot found. Needs a
// current GL context.
PlotAndOffset Pick(Chart& chart, const korvo::Pipeline& pipeline, double startxmouse, double startymouse, int dimy);

}  // namespace graph
