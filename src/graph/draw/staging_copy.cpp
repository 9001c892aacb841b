// Staging's window part read back and written again.
#include "graph/draw/staging_copy.h"

#include "korvo/err.h"
#include "korvo/gl.h"

namespace graph {

namespace {

// Staging, when it has both attachments and they hold dimx x dimy.
const korvo::Fbo* Staging(const korvo::Pipeline& pipeline, int dimx, int dimy) {
  auto found = pipeline.Fbos.find("staging");
  // A size of 0, which is how a copy says it holds nothing, ends here too, so RestoreStaging needs
  // no test of its own.
  if (found == pipeline.Fbos.end() || dimx <= 0 || dimy <= 0) return nullptr;
  const korvo::Fbo& fbo = found->second;
  for (int attachment : {0, 1}) {
    if (!fbo.textures.contains(attachment) || !fbo.layouts.contains(attachment)) return nullptr;
    // Staging may be larger than the window, but a part reaching past either texture would make
    // the GL transfer fail.
    if (dimx > fbo.layouts.at(attachment).width || dimy > fbo.layouts.at(attachment).height) return nullptr;
  }
  return &fbo;
}

}  // namespace

void KeepStaging(StagingCopy& copy, const korvo::Pipeline& pipeline, int dimx, int dimy) {
  // Reset before the check, so that an early return leaves no older copy to be restored.
  copy.width = copy.height = 0;
  const korvo::Fbo* fbo = Staging(pipeline, dimx, dimy);
  if (fbo == nullptr) return;
  const size_t pixels = size_t(dimx) * size_t(dimy);
  copy.colours.resize(pixels);
  copy.ids.resize(pixels);
  // Both formats take 4 bytes per pixel, which matches the uint32_t elements and leaves no padding
  // between rows at GL's default alignment of 4.
  glGetTextureSubImage(fbo->textures.at(0).name, 0, 0, 0, 0, dimx, dimy, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                       GLsizei(pixels * 4), copy.colours.data());
  // The integer format passes identifiers through unconverted.
  glGetTextureSubImage(fbo->textures.at(1).name, 0, 0, 0, 0, dimx, dimy, 1, GL_RED_INTEGER, GL_UNSIGNED_INT,
                       GLsizei(pixels * 4), copy.ids.data());
  korvo::DumpErr();
  copy.width = dimx, copy.height = dimy;
}

void RestoreStaging(StagingCopy& copy, const korvo::Pipeline& pipeline) {
  // Checked again with the kept size: if staging no longer holds that much, the copy is dropped
  // unwritten.
  const korvo::Fbo* fbo = Staging(pipeline, copy.width, copy.height);
  if (fbo != nullptr) {
    glTextureSubImage2D(fbo->textures.at(0).name, 0, 0, 0, copy.width, copy.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        copy.colours.data());
    glTextureSubImage2D(fbo->textures.at(1).name, 0, 0, 0, copy.width, copy.height, GL_RED_INTEGER,
                        GL_UNSIGNED_INT, copy.ids.data());
    korvo::DumpErr();
  }
  // Only the size is cleared; the vectors keep their storage for the next KeepStaging.
  copy.width = copy.height = 0;
}

}  // namespace graph
