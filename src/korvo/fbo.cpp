// Framebuffers, their attachments and the pick-identifier read-back.
#include "korvo/fbo.h"

#include "korvo/err.h"
#include "korvo/print.h"

namespace korvo {

namespace {

// Attachments are built on a unit of their own so that no unit a stage
// samples from loses its binding.
constexpr int kScratchUnit = 42;

}  // namespace

Fbo NewFbo(int width, int height) {
  Fbo result;
  result.width = width;
  result.height = height;
  glGenFramebuffers(1, &result.fbo);
  DumpErr();
  return result;
}

void Fbo::addTex(int index, GLenum internalformat, GLenum format, GLenum attach) {
  texture made;
  glGenTextures(1, &made.name);
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, made.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalformat), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
  textures[index] = made;
  if (format == GL_RED_INTEGER)
    uintIndices.insert(index);
  else
    uintIndices.erase(index);
  DumpErr();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  DumpErr();
  glFramebufferTexture2D(GL_FRAMEBUFFER, attach, GL_TEXTURE_2D, made.name, 0);
  DumpErr();
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Println("framebuffer complete?", glCheckFramebufferStatus(GL_FRAMEBUFFER), "ok=", GL_FRAMEBUFFER_COMPLETE,
            "missing=", GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT);
  }
  DumpErr();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (index < 0) return;

  // Every index up to the largest gets its draw buffer, attached or not,
  // so fragment output location i always lands on attachment i.
  int largest = textures.rbegin()->first;
  std::vector<GLenum> buffers;
  for (int i = 0; i <= largest; ++i) buffers.push_back(GL_COLOR_ATTACHMENT0 + i);
  glDrawBuffers(GLsizei(buffers.size()), buffers.data());
}

void Fbo::AddColorTex(int index) { addTex(index, GL_RGBA, GL_RGBA, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddFloatTex(int index) { addTex(index, GL_RGBA32F, GL_RGBA, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddUint32Tex(int index) { addTex(index, GL_R32UI, GL_RED_INTEGER, GL_COLOR_ATTACHMENT0 + index); }

void Fbo::AddDepthTex() { addTex(-1, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_DEPTH_ATTACHMENT); }

void Fbo::RenderTarget() const {
  glViewport(0, 0, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void Fbo::Clear() const {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (uintIndices.empty()) return;
  // Draw buffer i is colour attachment i (addTex), so the attachment index
  // names its draw buffer; indices past the driver's limit have none.
  GLint max_draw_buffers = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_draw_buffers);
  static constexpr GLuint zero[4] = {0, 0, 0, 0};
  for (int index : uintIndices)
    if (index < max_draw_buffers) glClearBufferuiv(GL_COLOR, index, zero);
}

std::vector<std::uint32_t> Fbo::ReadUint32(int index) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  std::vector<std::uint32_t> values(count);
  DumpErr();
  auto found = textures.find(index);
  GLuint name = found == textures.end() ? 0 : found->second.name;
  // The attachment may be larger than the current size (made before the
  // size was lowered); the region read is the lower-left width x height.
  glGetTextureSubImage(name, 0, 0, 0, 0, width, height, 1, GL_RED_INTEGER, GL_UNSIGNED_INT,
                       GLsizei(count * sizeof(std::uint32_t)), values.data());
  DumpErr();
  return values;
}

void Fbo::BindChannel(int channel, int unit, GLint filter) const {
  auto found = textures.find(channel);
  texture bound = found == textures.end() ? texture{} : found->second;
  bound.BindTexToUnit(unit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Fbo::BindChannelToUnit(int channel, int unit) const { BindChannel(channel, unit, GL_NEAREST); }

void Fbo::BindChannelToUnitLinear(int channel, int unit) const { BindChannel(channel, unit, GL_LINEAR); }

void RenderTargetScreen() {
  DumpErr();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DumpErr();
}

}  // namespace korvo
