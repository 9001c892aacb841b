// Off-screen render targets: a framebuffer with texture attachments that
// stages draw into, sample from and, for pick identifiers, read back.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "korvo/gl.h"
#include "korvo/tex.h"

namespace korvo {

// A framebuffer object and its attachments. Never deleted.
struct Fbo {
  GLuint fbo = 0;
  // Attachment index to texture: -1 is depth, 0 and up are colour indices.
  std::map<int, texture> textures;
  // Size of attachments created from now on and of RenderTarget's viewport.
  // The pipeline loader lowers them, so attachments made earlier may be
  // larger.
  int width = 0;
  int height = 0;
  // Colour indices whose attachment holds unsigned integers; Clear has to
  // clear those as integers.
  std::set<int> uintIndices;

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

  // Sets the viewport to (0, 0, width, height) and binds the framebuffer
  // for drawing and reading. Needs a current GL context.
  void RenderTarget() const;

  // Clears what glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) clears,
  // with the current clear colour and depth, and sets every unsigned
  // integer attachment to 0, which a plain clear leaves undefined. The
  // framebuffer must be bound (RenderTarget). Needs a current GL context.
  void Clear() const;

  // Reads the lower-left width x height texels of the unsigned integer
  // attachment at index: element y * width + x is column x of row y, rows
  // counted from the bottom. An index without attachment raises a GL error
  // (reported by DumpErr) and gives all zeros. Leaves the framebuffer bound
  // for reading. Needs a current GL context.
  std::vector<std::uint32_t> ReadUint32(int index) const;

  // Binds the attachment at channel to GL_TEXTURE_2D on unit (which stays
  // active) and sets its minification and magnification filters to nearest
  // or linear; the filters stay until set again. A channel without
  // attachment binds texture 0. Needs a current GL context.
  void BindChannelToUnit(int channel, int unit) const;
  void BindChannelToUnitLinear(int channel, int unit) const;

 private:
  void BindChannel(int channel, int unit, GLint filter) const;
};

// Generates a framebuffer name for a width x height target with no
// attachments; it is not bound. Needs a current GL context.
Fbo NewFbo(int width, int height);

// Binds the window's framebuffer for drawing and reading; the viewport is
// left to the caller. Needs a current GL context.
void RenderTargetScreen();

}  // namespace korvo
