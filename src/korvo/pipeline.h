// Render pipelines: a named, ordered list of stages read from a JSON asset
// (kind "pipeline", name + ".json"). Each stage says where to draw, with
// which program, what to sample on which texture units, whether to clear
// and cull, and which materials it draws. Loading creates every FBO,
// attachment, program and named texture once; each frame the caller enters
// stage 0 and steps through the others.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/fbo.h"
#include "korvo/json.h"
#include "korvo/result.h"
#include "korvo/shader.h"
#include "korvo/tex.h"

namespace korvo {

// One FboTextures entry: an attachment of a named FBO, sampled on a unit.
// Loading also creates the attachment from it.
struct FboAttach {
  std::string Fbo;                   // FBO that holds the attachment
  int32_t Index = 0;                 // colour index, or -1 for depth
  std::string Kind;                  // "color", "float", "uint32" or "depth"
  std::vector<int32_t> AbsSize;      // width, height in pixels
  std::vector<float> ScreenRelSize;  // read, not used
  bool LinearFilter = false;         // sample linear (true) or nearest
};

// One stage, decoded from one JSON object of the pipeline file.
struct Pipestage {
  std::string Fbo;                          // target FBO; empty: the window
  std::map<int, std::string> Textures;      // unit -> tex asset name
  std::map<int, FboAttach> FboTextures;     // unit -> FBO attachment
  std::string Shader;                       // program name
  int32_t Qualmin = 0;                      // read, not used
  int32_t Qualmax = 0;                      // read, not used
  std::string RenderType;                   // read, not used
  std::vector<std::string> Materials;       // what the stage draws
  bool Cullface = false;                    // back-face culling while current
  bool Clearfirst = false;                  // clear colour and depth on entry
};

// The records' field tables for the event decoder (json.h).
std::span<const JsonField<FboAttach>> JsonFields(const FboAttach*);
std::span<const JsonField<Pipestage>> JsonFields(const Pipestage*);

// Decodes a pipeline file's text: a JSON array of stage objects. The error
// names the pipeline and the first problem (parse position or field path).
// Pure; no GL.
Result<std::vector<Pipestage>> DecodePipeline(std::string_view text, std::string_view name);

// A loaded pipeline. Fbos are held in a map whose nodes never move, so a
// reference to an Fbo stays valid while the pipeline lives, moves included.
struct Pipeline {
  std::map<std::string, Fbo> Fbos;          // by FBO name
  std::map<std::string, texture> Textures;  // by tex asset name; 0 after a failed load
  std::map<std::string, Shader> Shaders;    // by program name; 0 after a failed build
  std::vector<Pipestage> Stages;            // in file order
  int At = 0;                               // the current stage

  // Enters stage stageindex: targets its FBO (viewport = FBO size) or the
  // window (viewport left to the caller), clears if Clearfirst (unsigned
  // integer attachments to 0; an FBO clears only what was drawn since its
  // last clear, see Fbo), binds its textures and FBO attachments to their
  // units, sets face culling and makes its program current. An index
  // outside the stages does nothing. Needs a current GL context.
  void UseStage(int stageindex);

  // UseStage with the viewport (x, y, width, height) for the stage's draws
  // set at once, as SetViewport sets it, in place of an FBO's own: its
  // clears then stay within the viewports drawn with, where its own would
  // count as all of it (see Fbo).
  void UseStage(int stageindex, int x, int y, int width, int height);

  // Sets the viewport for the current stage's draws: for a stage that draws
  // into an FBO through Fbo::SetViewport, which records it so that the next
  // clear can be limited to it; for the window, or with no stage, plainly.
  // Set it after entering a stage and before drawing. Needs a current GL
  // context.
  void SetViewport(int x, int y, int width, int height);

  // Sets the line width for the current stage's draws: for a stage that
  // draws into an FBO through Fbo::SetLineWidth, which records how far its
  // lines reach past the viewport; otherwise plainly. Needs a current GL
  // context.
  void SetLineWidth(float width);

  // Location of the uniform name in the current stage's program; -1 when
  // the program lacks it or there is no stage. Asks GL on every call.
  // Needs a current GL context.
  GLint UniLoc(const std::string& name) const;

  // True when mtl equals one of the current stage's Materials exactly
  // (letter case counts).
  bool MatchMtl(std::string_view mtl) const;

  // Enters the next stage and returns true; at the last stage does nothing
  // and returns false. Needs a current GL context.
  bool Step();
  // Step with the next stage entered as UseStage with a viewport enters it.
  bool Step(int x, int y, int width, int height);

 private:
  struct Viewport {
    int x, y, width, height;
  };
  void EnterStage(int stageindex, const std::optional<Viewport>& viewport);
  // The FBO the current stage draws into; null for the window.
  Fbo* CurrentTarget();
  // The current stage; none when At names no stage.
  const Pipestage* CurrentStage() const;
};

// Loads the pipeline asset name + ".json" and builds everything its stages
// name. Fails, before any GL object is made, only when the asset cannot be
// loaded or decoded. Every other problem (a program or texture that fails,
// an FBO sampled before a stage targets it, an attachment given twice, an
// unknown attachment kind) prints its line and loading goes on. Needs a
// current GL context.
Result<Pipeline> LoadNamedPipeline(std::string_view name);

}  // namespace korvo
