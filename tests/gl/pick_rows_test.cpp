// The pick's read-back of only the rows its probes reach, on the real
// driver: it finds what the probes find in the whole id attachment, at the
// attachment's edges, past them and where a probe wraps to the next row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl_context.h"
#include "graph/draw/pick.h"
#include "korvo/fbo.h"

namespace {

using PickRowsTest = GlTest;

TEST_F(PickRowsTest, PickedIdFindsWhatTheProbesFindInTheWholeAttachment) {
  constexpr int kWidth = 4096, kHeight = 16;
  korvo::Fbo staging = korvo::NewFbo(kWidth, kHeight);
  staging.AddColorTex(0);
  staging.AddUint32Tex(1);
  // Sparse identifiers, so that the probe order decides which one is found.
  std::vector<uint32_t> ids(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = (i * 2654435761u) % 5 == 0 ? uint32_t(i + 1) : 0;
  glTextureSubImage2D(staging.textures.at(1).name, 0, 0, 0, kWidth, kHeight, GL_RED_INTEGER, GL_UNSIGNED_INT,
                      ids.data());
  ASSERT_EQ(staging.ReadUint32(1), ids);

  const int64_t h = kHeight;
  int found = 0;
  for (int64_t x0 : std::vector<int64_t>{-2, -1, 0, 1, 2, 100, 4094, 4095, 4096, 4097, int64_t(1) << 50})
    for (int64_t centre : {-2, -1, 0, 1, 7, 14, 15, 16, 17}) {
      const int64_t y0 = h - centre;
      uint32_t expected = graph::ProbeClickTrace(ids, x0, y0, h);
      found += expected != 0;
      EXPECT_EQ(graph::PickedId(staging, x0, y0, h), expected) << "x0 " << x0 << ", centre row " << centre;
    }
  EXPECT_GT(found, 30);  // most clicks land near an identifier
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
