// The outline of the rectangle a box zoom drag spans: two rectangles one
// pixel apart, the inner one white and the outer one black, so that one of
// them stands out on any colour. They are drawn over everything with the
// colour logic operations (set, clear) whatever the lines program's ink,
// and never into the pick identifiers.
#pragma once

#include <optional>
#include <vector>

#include "graph/view/box_zoom.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace graph {

// What the frames keep of the outline.
struct BoxOutline {
  std::optional<ScreenBox> box;  // the rectangle to outline; nothing draws nothing
  korvo::Vao vao;                // made at the first draw
  std::vector<float> vertices;   // storage reused from frame to frame
};

// Sets the rectangle the next frames outline. True when it differs from
// the one set before, so that a frame must be drawn.
bool ShowBoxOutline(BoxOutline& outline, const std::optional<ScreenBox>& box);

// Fills out with the line segments of the outline of box in clip
// coordinates (x, y, z per vertex, z = 0), 16 vertices: first the inner
// rectangle through the pixels of the box's edges (the pixel under each
// corner's cursor position, corners included), then the outer one through
// the pixels just outside it. dimx and dimy are the framebuffer size.
void BoxOutlineVertices(const ScreenBox& box, int dimx, int dimy, std::vector<float>& out);

// Draws the outline, if there is a box, into the current stage with the
// lines program: the transform uniform is set to the identity, the inner
// rectangle white and the outer black through glLogicOp, one pixel wide.
// Only red, green and blue of draw buffer 0 are written (draw buffer 1,
// the pick identifiers, and alpha are masked). Needs a current GL context.
void DrawBoxOutline(BoxOutline& outline, korvo::Pipeline& pipeline, int dimx, int dimy);

}  // namespace graph
