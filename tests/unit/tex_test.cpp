// The PNG decoder without GL: which layouts it takes and how it expands
// them to 8-bit RGBA, which it refuses and how, and bad data.
#include <gtest/gtest.h>
#include <zlib.h>

#include "korvo/tex.h"
#include "png_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Nothing here checks data against the layout, so a caller must pass whole rows as the file packs
// them: 4 by 3 RGB 8-bit takes 36 bytes.
testpng::Image Png(int width, int height, int color_type, int bit_depth, Bytes data) {
  testpng::Image image;
  image.width = width;
  image.height = height;
  image.color_type = color_type;
  image.bit_depth = bit_depth;
  image.data = std::move(data);
  return image;
}

// The same image with a transparency chunk naming one grey or RGB value.
testpng::Image Grey(testpng::Image image, png_uint_16 grey) {
  // png_color_16 holds index, red, green, blue, grey in that order. The value is in the image's
  // own depth, so the 4-bit case names 3, not the 51 it expands to.
  image.transparent = png_color_16{0, 0, 0, 0, grey};
  return image;
}
testpng::Image Rgb(testpng::Image image, png_uint_16 r, png_uint_16 g, png_uint_16 b) {
  image.transparent = png_color_16{0, r, g, b, 0};
  return image;
}

// The palette has two entries, red and green, so pixel indices must be 0 or 1: the 4-bit byte 0x10
// is index 1, then 0.
testpng::Image Palette(testpng::Image image, std::vector<png_byte> alpha = {}) {
  image.palette = {{255, 0, 0}, {0, 255, 0}};
  image.palette_alpha = std::move(alpha);
  return image;
}

// Data stays in plain row order, and the interlaced case expects the same bytes back. At 3 by 2,
// Adam7 leaves passes 2, 3 and 5 empty and brings the whole bottom row in pass 7.
testpng::Image Interlaced(testpng::Image image) {
  image.interlaced = true;
  return image;
}

struct Accepted {
  const char* what;
  testpng::Image image;
  Bytes rgba;  // expected pixels, top row first
};

TEST(DecodePngRgba, AcceptsTheRgbaLayoutsAndExpandsThem) {
  // In the 4-bit case 0x3F packs the samples 3 and 15. Scaling by 255 / 15 = 17 gives 51 and 255,
  // and alpha is 0 just where the sample equals the transparent value 3.
  const Accepted cases[] = {
      {"RGBA 8-bit, rows top first", Png(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"grey+alpha 8-bit", Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 200, 20, 0}), {10, 10, 10, 200, 20, 20, 20, 0}},
      {"RGB 8-bit with transparency",
       Rgb(Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), 1, 2, 3),
       {1, 2, 3, 0, 4, 5, 6, 255}},
      {"grey 8-bit with transparency",
       Grey(Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8}), 7),
       {7, 7, 7, 0, 8, 8, 8, 255}},
      {"grey 4-bit with transparency, scaled to 8 bits",
       Grey(Png(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}), 3),
       {51, 51, 51, 0, 255, 255, 255, 255}},
      {"interlaced RGBA 8-bit",
       Interlaced(Png(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = korvo::DecodePngRgba(testpng::Encode(c.image), "t.png");
    // A refusal must end the test here, since the checks below dereference the result.
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text;
    EXPECT_EQ(decoded->width, c.image.width);
    EXPECT_EQ(decoded->height, c.image.height);
    EXPECT_EQ(decoded->pixels, c.rgba);
  }
}

TEST(DecodePngRgba, RefusesEveryOtherLayoutNamingIt) {
  // The first two layouts are accepted above once they name a transparent value. A palette stays
  // refused even with alpha entries, and 16-bit RGB even with a transparent value.
  const struct {
    testpng::Image image;
    const char* layout;
  } cases[] = {
      {Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), "RGB 8-bit"},
      {Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {1}), "grey 8-bit"},
      {Palette(Png(1, 1, PNG_COLOR_TYPE_PALETTE, 8, {1})), "palette 8-bit"},
      {Palette(Png(1, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}), {128, 255}), "palette 4-bit"},
      {Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0, 1, 0, 2, 0, 3, 0, 4}), "RGBA 16-bit"},
      {Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0, 1, 0, 2}), "grey+alpha 16-bit"},
      {Rgb(Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0, 1, 0, 2, 0, 3}), 1, 2, 3), "RGB 16-bit"},
  };
  for (const auto& c : cases) {
    auto decoded = korvo::DecodePngRgba(testpng::Encode(c.image), "t.png");
    ASSERT_FALSE(decoded.has_value()) << c.layout;
    EXPECT_EQ(decoded.error().text, std::string("texture t.png decoded unrecognized format ") + c.layout);
  }
}

TEST(DecodePngRgba, DataThatIsNotAPngGivesTheDecodersError) {
  // The GIF text is 11 bytes, longer than the 8-byte PNG signature, so it fails on content and not
  // on length.
  for (std::string bytes : {std::string(), std::string("GIF89a....."), std::string(64, '\0')}) {
    auto decoded = korvo::DecodePngRgba(bytes, "t.png");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_TRUE(decoded.error().text.starts_with("texture t.png: ")) << decoded.error().text;
    // The bare prefix would satisfy the check above; a reason has to follow it.
    EXPECT_GT(decoded.error().text.size(), std::string("texture t.png: ").size());
  }
}

// Every cut through a valid file, header and pixel data included, is the
// decoder's error and never reads past the end; in a layout that is refused
// too, since the image is decoded before its layout is checked.
TEST(DecodePngRgba, EveryTruncationIsAnError) {
  // Rows fill whole bytes: five 4-bit pixels take 3 bytes, so three rows take 9. RGBA 16-bit takes
  // 8 bytes a pixel, so 3 by 2 takes 48.
  const struct {
    testpng::Image image;
    const char* whole;  // the error of the whole file, "" when it decodes
  } cases[] = {
      {Png(4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(48, 0x5A)), ""},
      {Png(4, 3, PNG_COLOR_TYPE_RGB, 8, Bytes(36, 0x5A)), "texture t.png decoded unrecognized format RGB 8-bit"},
      {Png(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, Bytes(48, 0x5A)),
       "texture t.png decoded unrecognized format RGBA 16-bit"},
      {Interlaced(Palette(Png(5, 3, PNG_COLOR_TYPE_PALETTE, 4, Bytes(9, 0x10)))),
       "texture t.png decoded unrecognized format palette 4-bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole);
    std::string whole = testpng::Encode(c.image);
    auto decoded = korvo::DecodePngRgba(whole, "t.png");
    EXPECT_EQ(decoded ? "" : decoded.error().text, c.whole);
    // The last cut drops a single byte, the end of the closing chunk's checksum. For refused
    // layouts the prefix with its colon tells the decoder's error from the layout message, which
    // goes on with "decoded" instead.
    for (size_t length = 0; length < whole.size(); ++length) {
      auto cut = korvo::DecodePngRgba(std::string_view(whole).substr(0, length), "t.png");
      ASSERT_FALSE(cut.has_value()) << "cut at " << length;
      EXPECT_TRUE(cut.error().text.starts_with("texture t.png: ")) << "cut at " << length << ": " << cut.error().text;
    }
  }
}

// A header is rewritten with a fresh checksum so only its content is wrong.
std::string WithHeader(std::string png, png_uint_32 width, png_uint_32 height) {
  // PNG integers are stored high byte first: 16385 becomes 00 00 40 01.
  auto put = [&](size_t at, png_uint_32 v) {
    for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
  };
  put(16, width);   // IHDR data starts at 16, after signature, length, type
  put(20, height);
  // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and is stored
  // right behind them. It has to come after both sides are written, or it would match the old
  // header.
  put(29, png_uint_32(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  return png;
}

TEST(DecodePngRgba, RefusesSidesBeyondWhatATextureTakesBeforeAllocating) {
  std::string png = testpng::Encode(Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}));
  // With its own size written back the file still decodes, so the rewriting itself does not break
  // it.
  ASSERT_TRUE(korvo::DecodePngRgba(WithHeader(png, 1, 1), "t.png").has_value());
  for (auto [w, h] : {std::pair<png_uint_32, png_uint_32>{16385, 1}, {1, 16385}, {1000000, 1000000}}) {
    auto decoded = korvo::DecodePngRgba(WithHeader(png, w, h), "t.png");
    ASSERT_FALSE(decoded.has_value()) << w << "x" << h;
    EXPECT_TRUE(decoded.error().text.starts_with("texture t.png: ")) << decoded.error().text;
  }
}

TEST(DecodePngRgba, CorruptPixelDataIsAnError) {
  std::string png = testpng::Encode(Png(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(16, 7)));
  size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // Inside the compressed data, with the chunk's checksum made anew, so
  // that the damage reaches the decompressor.
  png[idat + 6] ^= 0x55;
  // The length stands in the four bytes before the chunk type, high byte first. Each goes through
  // uint8_t because a signed char of 0x80 or more would spread its sign over the higher bits.
  const size_t length = size_t(uint8_t(png[idat - 4])) << 24 | size_t(uint8_t(png[idat - 3])) << 16 |
                        size_t(uint8_t(png[idat - 2])) << 8 | size_t(uint8_t(png[idat - 1]));
  // Type and data are summed, hence 4 + length from the type on; the result belongs right behind
  // the data. This must follow the damage, which hits the third data byte, just past the two-byte
  // zlib header.
  const auto crc = png_uint_32(crc32(0, reinterpret_cast<const Bytef*>(png.data() + idat), uInt(4 + length)));
  for (int i = 0; i < 4; ++i) png[idat + 4 + length + i] = char(crc >> (24 - 8 * i));
  auto decoded = korvo::DecodePngRgba(png, "t.png");
  ASSERT_FALSE(decoded.has_value());
  EXPECT_TRUE(decoded.error().text.starts_with("texture t.png: ")) << decoded.error().text;
}

}  // namespace
