// Off-screen render targets: a framebuffer with texture attachments that
// stages draw into, sample from and, for pick identifiers, read back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "korvo/gl.h"
#include "korvo/tex.h"

namespace korvo {

// A rectangle of pixels: columns x0 to x1 - 1, rows y0 to y1 - 1, rows
// counted from the bottom.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelRect&) const = default;
};

// A framebuffer object and its attachments. Never deleted.
//
// Clearing a 4096 x 4096 target costs far more than drawing a window's
// worth of it, so the Fbo records where drawing can have landed since its
// last clear and clears only there: the viewports set on entering it and
// through SetViewport, each widened by how far the lines and points drawn
// in it can reach past its edges. What a limited clear leaves is exactly
// what a whole clear would leave, as long as drawing into the Fbo sets its
// viewport and line width through RenderTarget, SetViewport and
// SetLineWidth. Entering without a viewport records the target's own,
// all of it, so such a caller's clears cover everything.
struct Fbo {
  GLuint fbo = 0;
  // Attachment index to texture: -1 is depth, 0 and up are colour indices.
  std::map<int, texture> textures;
  // Size of attachments created from now on and of RenderTarget's viewport.
  // The pipeline loader lowers them, so attachments made earlier may be
  // larger.
  int width = 0;
  int height = 0;
  // How each attachment was made, by index: its pixel format (Clear has to
  // clear unsigned integers as integers) and its size (a limited clear
  // stays within it).
  struct Layout {
    GLenum format = GL_RGBA;
    int width = 0;
    int height = 0;
  };
  std::map<int, Layout> layouts;

  // ---- What Clear has to cover -------------------------------------------
  // Everything: no clear since the attachments changed.
  bool clearWhole = true;
  // Union of the viewports recorded since the last clear, the one in force
  // included, each widened by the reach of the lines and points drawn in
  // it; none when nothing can have been drawn.
  std::optional<PixelRect> drawnSinceClear;
  // The viewport in force, as set here; none before the first entry and
  // when GL refused the entry's viewport (the one in force is then unknown).
  std::optional<PixelRect> recordedViewport;
  // The largest point size the driver allows (NewFbo asks it): the reach
  // of points whose size the vertex shader sets.
  float largestPointSize = 1;
  // Clear colour (RGBA) and depth of the last clear; other values make the
  // next clear whole.
  std::optional<std::array<float, 5>> lastClearValues;

  // Creates a width x height texture of internalformat/format (no data),
  // records it at index and attaches it at attach. Prints
  // "framebuffer complete? <status> ok= 36053 missing= 36055" when the
  // framebuffer is then incomplete. For index >= 0 the draw buffers become
  // colour attachments 0..largest index. The FBO stays bound and unit 42
  // stays active. GL errors are reported by DumpErr. Needs a current GL
  // context.
  void addTex(int index, GLenum internalformat, GLenum format, GLenum attach);
  // Normalised 8-bit RGBA colour attachment at index.
  void AddColorTex(int index);
  // 32-bit float RGBA colour attachment at index.
  void AddFloatTex(int index);
  // Single-channel unsigned 32-bit integer colour attachment at index.
  void AddUint32Tex(int index);
  // 24-bit depth attachment, index -1.
  void AddDepthTex();

  // Binds the framebuffer for drawing and reading and sets the viewport
  // (x, y, viewportwidth, viewportheight) through SetViewport. A viewport GL
  // refuses leaves the one in force unknown here: the next clear is whole.
  // Needs a current GL context.
  void RenderTarget(int x, int y, int viewportwidth, int viewportheight);

  // RenderTarget with the viewport (0, 0, width, height): drawing with it
  // can reach any pixel, so the next clear covers all of them.
  void RenderTarget();

  // Sets the viewport of the bound framebuffer (RenderTarget) to (x, y,
  // width, height) and records it for the next clear, widened by the reach
  // of the line width and point size in force. A negative width or height
  // is passed on to GL (which refuses it and keeps the viewport it had) and
  // recorded as nothing. Needs a current GL context.
  void SetViewport(int x, int y, int viewportwidth, int viewportheight);

  // Sets the GL line width and widens the recorded viewport in force by its
  // reach. While drawing into this framebuffer, change the line width only
  // through here. Needs a current GL context.
  void SetLineWidth(float linewidth);

  // Clears what glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) clears,
  // with the current clear colour and depth, and sets every unsigned
  // integer attachment to 0, which a plain clear leaves undefined. Only the
  // part drawing can have touched since the last clear is cleared, texture
  // by texture (the driver's scissored clear draws a rectangle through its
  // whole pipeline, several times slower); the rest already holds those
  // values.
  // The clear is whole the first time after an attachment is added, when
  // the clear colour or depth differ from the last clear's, and when the
  // viewport in force is unknown here. The viewport in force stays recorded
  // for the next clear. The framebuffer must be bound (RenderTarget). Needs
  // a current GL context.
  void Clear();

  // Reads the lower-left width x height texels of the unsigned integer
  // attachment at index: element y * width + x is column x of row y, rows
  // counted from the bottom. An index without attachment raises a GL error
  // (reported by DumpErr) and gives all zeros. DumpErr runs before the read
  // too, so an error already pending gets a line of its own. Leaves the
  // framebuffer bound for reading. Needs a current GL context.
  std::vector<std::uint32_t> ReadUint32(int index) const;

  // Rows firstrow to firstrow + rowcount - 1 of what ReadUint32 returns,
  // in the same order (width values per row), without reading the rest.
  // Rows outside 0 to height - 1 are not read: the result starts at row
  // max(firstrow, 0) and ends at the last row that exists. Leaves the
  // framebuffer bound for reading. Needs a current GL context.
  std::vector<std::uint32_t> ReadUint32Rows(int index, int firstrow, int rowcount) const;

  // The rectangle of columns x to x + columns - 1 and rows y to y + rows - 1
  // (rows counted from the bottom, as ReadUint32 counts them) of what
  // ReadUint32 returns, row after row from the bottom, columns values per
  // row. Only the part inside the attachment is read; the values outside
  // it are 0. A size of 0 or less gives an empty list. Leaves the
  // framebuffer bound for reading. Needs a current GL context.
  std::vector<std::uint32_t> ReadUint32Rect(int index, int x, int y, int columns, int rows) const;

  // Binds the attachment at channel to GL_TEXTURE_2D on unit (which stays
  // active) and sets its minification and magnification filters to nearest
  // or linear; the filters stay until set again. A channel without
  // attachment binds texture 0. Needs a current GL context.
  void BindChannelToUnit(int channel, int unit) const;
  void BindChannelToUnitLinear(int channel, int unit) const;

 private:
  void BindChannel(int channel, int unit, GLint filter) const;
  void ClearWholeTarget();
  void ClearRegion(const PixelRect& region, const std::array<float, 5>& values);
  void RecordViewport(float linewidth);
};

// Generates a framebuffer name for a width x height target with no
// attachments; it is not bound. Asks the driver how large points can be.
// Needs a current GL context.
Fbo NewFbo(int width, int height);

// Binds the window's framebuffer for drawing and reading; the viewport is
// left to the caller. Needs a current GL context.
void RenderTargetScreen();

}  // namespace korvo
