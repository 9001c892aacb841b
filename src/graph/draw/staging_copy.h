// A copy of what staging holds of the window, kept through a frame that
// may be abandoned half drawn (the pass over the points ended for input):
// stage 0 has cleared staging by then, and the next click picks from its
// identifiers, which must be those of the frame still on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "korvo/pipeline.h"

namespace graph {

struct StagingCopy {
  std::vector<uint32_t> colours;  // RGBA8, row after row from the bottom
  std::vector<uint32_t> ids;
  int width = 0, height = 0;  // 0: nothing kept
};

// Reads staging's dimx x dimy window part (colour attachment 0 and
// identifier attachment 1) into copy; keeps nothing when the pipeline has
// no such staging. Needs a current GL context.
void KeepStaging(StagingCopy& copy, const korvo::Pipeline& pipeline, int dimx, int dimy);

// Writes what copy kept back into staging, then forgets it. Needs a current
// GL context.
void RestoreStaging(StagingCopy& copy, const korvo::Pipeline& pipeline);

}  // namespace graph
