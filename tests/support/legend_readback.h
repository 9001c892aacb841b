// Reading the legend back from a capture of the viewer's window, glyph by
// glyph: each glyph cell of each row is sampled where the segment font
// puts its pieces and where it puts none, so a wrong, missing or extra
// character shows as a mismatch naming its row and column.
#pragma once

#include <string>
#include <vector>

#include "graph/view/legend_layout.h"
#include "x_session.h"

namespace e2e {

// The legend's layout in image for plots of these names, in order.
graph::LegendLayout LegendLayoutFor(const Image& image, const std::vector<std::string>& names);

// One line for each glyph cell of each row whose samples disagree with the
// expected text of that row (blank cells after it); empty when all agree.
// The glyphs are drawn in the axes' red, dimmed or not.
std::vector<std::string> LegendTextMismatches(const Image& image, const std::vector<std::string>& names,
                                              const std::vector<std::u32string>& rows);

}  // namespace e2e
