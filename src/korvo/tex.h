// Textures: GL texture names bound to texture units, and mipmapped textures
// built from PNG image assets (kind "tex").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "korvo/gl.h"
#include "korvo/result.h"

namespace korvo {

// A GL texture name held by value; 0 means none. Never deleted.
struct texture {
  GLuint name = 0;

  // Selects texture unit GL_TEXTURE0 + unit (it stays active) and binds the
  // texture to GL_TEXTURE_2D there; no parameter changes. Needs a current
  // GL context.
  void BindTexToUnit(int unit) const;
};

// A decoded image: 8-bit non-premultiplied RGBA, rows top first, each row
// exactly 4 * width bytes.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes PNG bytes without GL. Accepts 8-bit RGBA, 8-bit grey+alpha, and
// RGB or grey of at most 8 bits with a transparency chunk; all come back
// expanded to RGBA. Any other layout fails with
// "texture <name> decoded unrecognized format <layout>" (layout such as
// "RGB 8-bit", "palette 4-bit", "RGBA 16-bit"); bytes that are not a PNG,
// are truncated or corrupt fail with "texture <name>: <decoder's reason>",
// whatever their layout: the image is decoded before its layout is
// checked. name serves only in messages. Sides above 16384 pixels are refused.
Result<RgbaImage> DecodePngRgba(std::string_view bytes, std::string_view name);

// Loads the tex asset name (extension included), decodes it and uploads it
// as a mipmapped texture (repeat wrapping, trilinear minification, linear
// magnification, anisotropy 2); the image's top row becomes texture row 0.
// The texture stays bound on the active unit. Fails with the load or decode
// error and creates no GL object then. Needs a current GL context.
Result<texture> NamedTexture(std::string_view name);

}  // namespace korvo
