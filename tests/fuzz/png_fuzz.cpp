// Fuzz target: PNG decoding for textures on arbitrary bytes. A decoded image
// must be RGBA of its stated size within the side limit; a failure must name
// the texture.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "korvo/tex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto image = korvo::DecodePngRgba(bytes, "fuzz.png");
  if (!image) {
    FUZZ_CHECK(image.error().text.starts_with("texture fuzz.png"));
    return 0;
  }
  FUZZ_CHECK(image->width > 0 && image->width <= 16384);
  FUZZ_CHECK(image->height > 0 && image->height <= 16384);
  FUZZ_CHECK(image->pixels.size() == size_t(image->width) * size_t(image->height) * 4);
  return 0;
}
