// Texture units, the PNG decoder and texture upload.
//
// libpng reports errors by longjmp. The functions that call setjmp
// (ReadHeader, ReadPixels, SkipPixels) hold only plain data, so the jump skips no
// destructor; every C++ object lives in their caller, which frees the
// decoder on every path.
#include "korvo/tex.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "korvo/assets.h"
#include "korvo/err.h"
#include "korvo/escape.h"

namespace korvo {

namespace {

// Every OpenGL 4.x driver takes textures of this side; larger images could
// not be uploaded, and the bound stops a forged header from asking for a
// huge buffer before the data runs out.
constexpr png_uint_32 kMaxSide = 16384;

// What the decoder's callbacks share: the bytes being read and the text of
// the error that ended the decode.
struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t offset;
  char message[256];
};

void OnError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings concern ancillary chunks the texture does not use.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->size - source->offset < length) png_error(png, "PNG data ends early (truncated)");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int color_type;
  bool transparency;
};

bool ReadHeader(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->bit_depth = png_get_bit_depth(png, info);
  header->color_type = png_get_color_type(png, info);
  header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  return true;
}

// Expands the accepted layouts to 8-bit RGBA and decodes every row.
bool ReadPixels(png_structp png, png_infop info, bool grey, png_uint_32 width, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // grey below 8 bits to 8, the transparency chunk to alpha
  if (grey) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "expansion to RGBA failed");
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Decodes every row of a layout that is not taken, one row at a time into
// row (png_get_rowbytes bytes), so that damaged or cut data is found before
// the layout is refused.
bool SkipPixels(png_structp png, png_infop info, png_uint_32 height, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
  png_read_end(png, nullptr);
  return true;
}

// The PNG name of a pixel layout, e.g. "RGB 8-bit".
std::string LayoutName(const PngHeader& header) {
  const char* colour = "unknown";
  switch (header.color_type) {
    case PNG_COLOR_TYPE_GRAY: colour = "grey"; break;
    case PNG_COLOR_TYPE_RGB: colour = "RGB"; break;
    case PNG_COLOR_TYPE_PALETTE: colour = "palette"; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: colour = "grey+alpha"; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: colour = "RGBA"; break;
  }
  return std::string(colour) + " " + std::to_string(header.bit_depth) + "-bit";
}

// Layouts whose pixels decode to 8-bit non-premultiplied RGBA.
bool Accepted(const PngHeader& header) {
  switch (header.color_type) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
    case PNG_COLOR_TYPE_GRAY_ALPHA: return header.bit_depth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY: return header.bit_depth <= 8 && header.transparency;
    default: return false;
  }
}

// Frees the decoder on every way out of DecodePngRgba.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

void texture::BindTexToUnit(int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, name);
}

Result<RgbaImage> DecodePngRgba(std::string_view bytes, std::string_view name) {
  std::string what = "texture " + EscapeName(name);
  PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
  if (!reader.png) return Fail(what + ": cannot start the PNG decoder");
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return Fail(what + ": cannot start the PNG decoder");
  png_set_read_fn(reader.png, &source, OnRead);
  png_set_user_limits(reader.png, kMaxSide, kMaxSide);

  PngHeader header{};
  if (!ReadHeader(reader.png, reader.info, &header)) return Fail(what + ": " + source.message);
  if (!Accepted(header)) {
    // Decoded first, refused after: damaged data is the decoder's error
    // whatever the layout.
    std::vector<png_byte> row(png_get_rowbytes(reader.png, reader.info));
    if (!SkipPixels(reader.png, reader.info, header.height, row.data())) return Fail(what + ": " + source.message);
    return Fail(what + " decoded unrecognized format " + LayoutName(header));
  }

  RgbaImage image;
  image.width = int(header.width);
  image.height = int(header.height);
  image.pixels.resize(size_t(header.width) * header.height * 4);
  std::vector<png_bytep> rows(header.height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * header.width * 4;
  bool grey = header.color_type == PNG_COLOR_TYPE_GRAY || header.color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (!ReadPixels(reader.png, reader.info, grey, header.width, rows.data())) return Fail(what + ": " + source.message);
  return image;
}

Result<texture> NamedTexture(std::string_view name) {
  auto bytes = LoadAsset("tex", name);
  if (!bytes) return Fail(bytes.error());
  auto image = DecodePngRgba(*bytes, name);
  if (!image) return Fail(image.error());

  texture result;
  glGenTextures(1, &result.name);
  glBindTexture(GL_TEXTURE_2D, result.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 2.0f);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image->pixels.data());
  DumpErr();
  glGenerateMipmap(GL_TEXTURE_2D);
  DumpErr();
  return result;
}

}  // namespace korvo
