// Builds PNG files in memory, so decoder and texture tests state their
// images next to the checks instead of keeping binary fixtures.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testpng {

struct Image {
  int width = 1;
  int height = 1;
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int bit_depth = 8;
  std::vector<std::uint8_t> data;               // rows as PNG stores them, top first, packed
  std::vector<png_color> palette;               // for PNG_COLOR_TYPE_PALETTE
  std::vector<png_byte> palette_alpha;          // tRNS of a palette image
  std::optional<png_color_16> transparent;      // tRNS of an RGB or grey image
  bool interlaced = false;
};

// Encodes image; libpng aborts the test program on a bad description.
inline std::string Encode(const Image& image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(bytes), length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.color_type,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
  if (!image.palette_alpha.empty())
    png_set_tRNS(png, info, image.palette_alpha.data(), int(image.palette_alpha.size()), nullptr);
  if (image.transparent) png_set_tRNS(png, info, nullptr, 0, &*image.transparent);
  png_write_info(png, info);
  size_t stride = image.data.size() / image.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) rows.push_back(const_cast<png_bytep>(image.data.data() + y * stride));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace testpng
