// Textures from PNG assets on the real driver: upload, orientation,
// parameters and mipmaps; refused and missing images; binding to units.
#include <gtest/gtest.h>

#include "gl_context.h"
#include "korvo/assets.h"
#include "korvo/tex.h"
#include "png_encode.h"

namespace {

// The image tests build a small PNG in memory, register it as an asset under "tex", load it by
// name and compare what GL then reports with the bytes put in. The last test skips images and
// binds a bare texture name. Binding queries see only the active unit, so the tests depend on
// which unit was selected last, and the fixture goes back to unit 0 after each one.
class TextureTest : public GlTest {
 protected:
  void TearDown() override {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GlTest::TearDown();
  }
};

// A query that GL refuses writes nothing, so the -1 stays and matches neither 0 nor a texture
// name.
GLint Integer(GLenum what) {
  GLint value = -1;
  glGetIntegerv(what, &value);
  return value;
}

// data holds the rows from the top without padding: 2 x 1 grey with alpha takes 4 bytes.
testpng::Image Png(int width, int height, int color_type, std::vector<std::uint8_t> data) {
  testpng::Image image;
  image.width = width;
  image.height = height;
  image.color_type = color_type;
  image.data = std::move(data);
  return image;
}

// bytes must cover the whole level at 4 per pixel, 16 for 2 x 2. The 0xAB filling makes a read
// that wrote nothing show up as a mismatch.
std::vector<std::uint8_t> Level(korvo::texture t, int level, size_t bytes) {
  std::vector<std::uint8_t> pixels(bytes, 0xAB);
  glGetTextureImage(t.name, level, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(bytes), pixels.data());
  return pixels;
}

// The image's top row becomes texture row 0, the first row GL reads back.
TEST_F(TextureTest, UploadsTheImageTopRowFirstWithMipmapsAndParameters) {
  // Four different pixels, so that a flip or a swap of channels shows; the white one with alpha 0
  // would also reveal premultiplied colour.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255,  // top row
                                    0, 0, 255, 255, 255, 255, 255, 0};
  korvo::HardcodeAsset("tex", "quad.png", testpng::Encode(Png(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, rgba)));
  glActiveTexture(GL_TEXTURE4);
  auto made = korvo::NamedTexture("quad.png");
  ASSERT_TRUE(made.has_value()) << made.error().text;
  ASSERT_NE(made->name, 0u);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), made->name);  // bound on the active unit

  EXPECT_EQ(Level(*made, 0, 16), rgba);
  // Half of 2 is 1, while a level without an image would report 0.
  GLint width = 0;
  glGetTextureLevelParameteriv(made->name, 1, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 1);  // the mipmap chain exists

  const struct {
    GLenum parameter;
    GLint value;
  } parameters[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                    {GL_TEXTURE_WRAP_T, GL_REPEAT},
                    {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
                    {GL_TEXTURE_MAG_FILTER, GL_LINEAR}};
  for (const auto& p : parameters) {
    GLint value = -1;
    glGetTextureParameteriv(made->name, p.parameter, &value);
    EXPECT_EQ(value, p.value) << p.parameter;
  }
  GLfloat anisotropy = 0;
  glGetTextureParameterfv(made->name, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
  EXPECT_EQ(anisotropy, 2.0f);
}

TEST_F(TextureTest, GreyWithAlphaIsExpandedToRgba) {
  korvo::HardcodeAsset("tex", "ga.png", testpng::Encode(Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {10, 200, 20, 0})));
  auto made = korvo::NamedTexture("ga.png");
  ASSERT_TRUE(made.has_value()) << made.error().text;
  EXPECT_EQ(Level(*made, 0, 8), (std::vector<std::uint8_t>{10, 10, 10, 200, 20, 20, 20, 0}));
}

TEST_F(TextureTest, RefusedTruncatedAndMissingImagesMakeNoTexture) {
  std::string rgb = testpng::Encode(Png(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3}));
  korvo::HardcodeAsset("tex", "rgb.png", rgb);
  korvo::HardcodeAsset("tex", "cut.png", rgb.substr(0, rgb.size() / 2));
  const struct {
    const char* name;
    const char* error_start;
  } cases[] = {
      {"rgb.png", "texture rgb.png decoded unrecognized format RGB 8-bit"},
      {"cut.png", "texture cut.png: "},
      {"nowhere.png", "open assets/tex/nowhere.png: "},
  };
  for (const auto& c : cases) {
    // Cleared first, so that the 0 expected below proves the failed load left nothing bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    auto made = korvo::NamedTexture(c.name);
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_TRUE(made.error().text.starts_with(c.error_start)) << made.error().text;
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
  }
}

TEST_F(TextureTest, BindTexToUnitSelectsTheUnitAndBindsThere) {
  GLuint name = 0;
  glGenTextures(1, &name);
  korvo::texture{name}.BindTexToUnit(6);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE6);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), name);
  // Unit 6 is still active and holds name, so reading 0 shows that an empty texture unbinds it.
  korvo::texture{}.BindTexToUnit(6);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
}

}  // namespace
