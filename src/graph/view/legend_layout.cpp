// The legend's layout in window pixels, its hit test, name cutting and
// swatch colours.
#include "graph/view/legend_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "korvo/escape.h"

namespace graph {

namespace {

constexpr char32_t kEllipsisCode = U'\u2026';
constexpr char32_t kReplacement = U'\ufffd';

// The width of columns glyph cells: the last is one unit wide, not a pitch.
int TextWidth(int columns) { return columns > 0 ? (columns - 1) * kLegendPitch + kLegendUnit : 0; }

std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += char32_t(byte);
      ++i;
      continue;
    }
    uint32_t code = 0;
    // A length of 0 means no sequence starts here: the byte becomes one U+FFFD and the loop moves
    // on by a single byte, so it cannot stall and can pick up again at the next byte.
    const size_t length = korvo::DecodeUtf8(text.substr(i), code);
    out += length == 0 ? kReplacement : char32_t(code);
    i += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace

bool PixelRect::Contains(double x, double y) const {
  // The right and bottom edges are excluded, so rows that touch never both claim a point, and a
  // rectangle of width 0 contains nothing.
  return x >= left && x < double(left) + width && y >= top && y < double(top) + height;
}

std::u32string CutName(std::string_view name, int columns) {
  std::u32string text = Decode(name);
  // Must come before the cut below, where size_t(columns) - 1 would wrap around for 0 columns.
  if (columns <= 0) return {};
  if (text.size() > size_t(columns)) {
    text.resize(size_t(columns) - 1);
    text += kEllipsisCode;
  }
  return text;
}

LegendLayout LayOutLegend(const std::vector<LegendItem>& items, int dimx, int dimy) {
  if (items.empty()) return {};
  const int chrome = 2 * kLegendPadding + kLegendSwatch + kLegendGap;
  // Integer form of 4 % rounded up: a dimy of 1080 gives 4419 / 100 = 44, which puts bottom at
  // 1026 and leaves room for 1004 / 24 = 41 rows.
  const int labels = (4 * dimy + 99) / 100;
  const int bottom = dimy - labels - kLegendMargin;
  const int fitrows = (bottom - kLegendMargin - 2 * kLegendPadding) / kLegendRowHeight;
  // Chrome is 34 pixels and 20 glyphs take 236, so names are cut shorter once dimx is below 290.
  // At 200 the loop stops at 12 columns, 174 pixels of the 180 allowed.
  int columns = kLegendColumns;
  while (columns > 0 && chrome + TextWidth(columns) > dimx - 2 * kLegendMargin) --columns;
  // Also keeps the conversions of fitrows to size_t below from seeing a negative number.
  if (fitrows < 1 || columns < 1) return {};

  LegendLayout layout;
  // One row is given up for the count: 50 items in 41 rows show 40 and "+10 more". With a single
  // row and several items, only the count is shown.
  const size_t shown = items.size() <= size_t(fitrows) ? items.size() : size_t(fitrows - 1);
  for (size_t i = 0; i < shown; ++i) {
    LegendRow row;
    row.item = int(i);
    row.text = CutName(items[i].name, columns);
    layout.rows.push_back(std::move(row));
  }
  if (shown < items.size()) {
    LegendRow count;
    count.text = CutName("+" + std::to_string(items.size() - shown) + " more", columns);
    layout.rows.push_back(std::move(count));
  }

  // Measured over the texts already cut, the counting row included, so the box cannot outgrow the
  // width that columns was chosen for.
  size_t longest = 0;
  for (const LegendRow& row : layout.rows) longest = std::max(longest, row.text.size());
  const int width = chrome + TextWidth(int(longest));
  const int height = 2 * kLegendPadding + int(layout.rows.size()) * kLegendRowHeight;
  layout.box = {dimx - kLegendMargin - width, bottom - height, width, height};
  for (size_t i = 0; i < layout.rows.size(); ++i) {
    LegendRow& row = layout.rows[i];
    row.area = {layout.box.left, layout.box.top + kLegendPadding + int(i) * kLegendRowHeight, width, kLegendRowHeight};
    if (row.item >= 0)
      row.swatch = {layout.box.left + kLegendPadding, row.area.top + (kLegendRowHeight - kLegendSwatch) / 2,
                    kLegendSwatch, kLegendSwatch};
    row.textleft = layout.box.left + kLegendPadding + kLegendSwatch + kLegendGap;
    // The glyph cell, 16 high, is centred in the row of 24: the baseline lies 4 + 16 = 20 pixels
    // below the row's top.
    row.baseline = row.area.top + (kLegendRowHeight - 2 * kLegendUnit) / 2 + 2 * kLegendUnit;
  }
  return layout;
}

int LegendItemAt(const LegendLayout& layout, double x, double y) {
  for (const LegendRow& row : layout.rows)
    if (row.item >= 0 && row.area.Contains(x, y)) return row.item;
  return -1;
}

std::array<float, 3> LegendColor(const std::array<FiniteRange, 3>& channels, const std::array<float, 3>& shift) {
  std::array<float, 3> color{};
  for (size_t k = 0; k < 3; ++k) {
    if (channels[k].Empty()) continue;
    // Halved first, so that two large values do not overflow.
    const float middle = channels[k].min / 2 + channels[k].max / 2;
    // A channel from 0.2 to 0.6 with a shift of 0.5 gives 0.4 * 1.5 = 0.6.
    color[k] = std::clamp(middle * (shift[k] + 1.0f), 0.0f, 1.0f);
  }
  return color;
}

}  // namespace graph
