// Pipeline files: decoding, building their GL objects, entering stages.
#include "korvo/pipeline.h"

#include <algorithm>

#include "korvo/assets.h"
#include "korvo/err.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace korvo {

namespace {

// "FBOs defined so far: a, b" in the order the stages defined them.
std::string DefinedFbosLine(const std::vector<std::string>& defined) {
  std::string line = "FBOs defined so far: ";
  if (defined.empty()) return line + "none";
  for (size_t i = 0; i < defined.size(); ++i) line += (i ? ", " : "") + EscapeName(defined[i]);
  return line;
}

// Lowers the FBO's size to the entry's AbsSize. A missing width or height
// keeps the FBO's current one, so a short list never reads past its end.
void LowerSize(Fbo& fbo, const std::vector<int32_t>& size) {
  // The minimum makes the result independent of the order of the entries: from 16384x16384, an
  // AbsSize of [1920, 1080] gives 1920x1080, and a later [960] gives 960x1080.
  if (size.size() > 0) fbo.width = std::min(fbo.width, int(size[0]));
  if (size.size() > 1) fbo.height = std::min(fbo.height, int(size[1]));
}

// Depth is accepted only with index -1. Any other kind, or depth with another index, prints a line
// and adds nothing, and loading continues.
void AddAttachment(Fbo& fbo, const FboAttach& entry) {
  if (entry.Kind == "color")
    fbo.AddColorTex(entry.Index);
  else if (entry.Kind == "float")
    fbo.AddFloatTex(entry.Index);
  else if (entry.Kind == "uint32")
    fbo.AddUint32Tex(entry.Index);
  else if (entry.Kind == "depth" && entry.Index == -1)
    fbo.AddDepthTex();
  else
    Println("invalid fbo kind or depth on wrong index");
}

// Every FBO starts this large and shrinks to the smallest AbsSize among
// the attachments that stages sample.
constexpr int kInitialFboSide = 16384;

}  // namespace

// The unnamed pointer only selects the overload for the record type. The table is static, so the
// returned span stays valid after the call.
std::span<const JsonField<FboAttach>> JsonFields(const FboAttach*) {
  static const JsonField<FboAttach> fields[] = {
      Field<&FboAttach::Fbo>("Fbo"),
      Field<&FboAttach::Index>("Index"),
      Field<&FboAttach::Kind>("Kind"),
      Field<&FboAttach::AbsSize>("AbsSize"),
      Field<&FboAttach::ScreenRelSize>("ScreenRelSize"),
      Field<&FboAttach::LinearFilter>("LinearFilter"),
  };
  return fields;
}

std::span<const JsonField<Pipestage>> JsonFields(const Pipestage*) {
  static const JsonField<Pipestage> fields[] = {
      Field<&Pipestage::Fbo>("Fbo"),
      Field<&Pipestage::Textures>("Textures"),
      Field<&Pipestage::FboTextures>("FboTextures"),
      Field<&Pipestage::Shader>("Shader"),
      Field<&Pipestage::Qualmin>("Qualmin"),
      Field<&Pipestage::Qualmax>("Qualmax"),
      Field<&Pipestage::RenderType>("RenderType"),
      Field<&Pipestage::Materials>("Materials"),
      Field<&Pipestage::Cullface>("Cullface"),
      Field<&Pipestage::Clearfirst>("Clearfirst"),
  };
  return fields;
}

Result<std::vector<Pipestage>> DecodePipeline(std::string_view text, std::string_view name) {
  return DecodeJsonEvents<std::vector<Pipestage>>(text, "pipeline " + EscapeName(name));
}

Result<Pipeline> LoadNamedPipeline(std::string_view name) {
  Pipeline pipeline;
  auto text = LoadAsset("pipeline", std::string(name) + ".json");
  if (!text) return Fail(text.error());
  auto stages = DecodePipeline(*text, name);
  if (!stages) return Fail(stages.error());
  pipeline.Stages = std::move(*stages);

  // Kept beside the Fbos map because that map iterates by name and would lose the order the
  // message needs.
  std::vector<std::string> defined;  // FBO names in the order stages define them
  for (const Pipestage& stage : pipeline.Stages) {
    // The stage's target is created before its FboTextures are looked up, so a stage can name its
    // own target or that of an earlier stage, but not one first targeted later. Stages with the
    // same target share one Fbo.
    if (!stage.Fbo.empty() && !pipeline.Fbos.contains(stage.Fbo)) {
      pipeline.Fbos.emplace(stage.Fbo, NewFbo(kInitialFboSide, kInitialFboSide));
      defined.push_back(stage.Fbo);
    }

    // A failed build is stored too, as an empty Shader, so later stages that name the same program
    // neither build it again nor repeat the message.
    if (!pipeline.Shaders.contains(stage.Shader)) {
      auto built = NamedShader(stage.Shader);
      if (!built) Println(built.error().text);
      pipeline.Shaders[stage.Shader] = built.value_or(Shader{});
    }

    for (const auto& [unit, asset] : stage.Textures) {
      if (pipeline.Textures.contains(asset)) continue;
      auto loaded = NamedTexture(asset);
      if (!loaded) Println(loaded.error().text);
      pipeline.Textures[asset] = loaded.value_or(texture{});
    }

    // The map yields units in ascending order, so when two entries of one stage name the same
    // attachment, the one on the lower unit defines it.
    for (const auto& [unit, entry] : stage.FboTextures) {
      auto found = pipeline.Fbos.find(entry.Fbo);
      if (found == pipeline.Fbos.end()) {
        Println("Stage wants to use FBO", EscapeName(entry.Fbo), "that doesn't exist! (check order)");
        Println(DefinedFbosLine(defined));
        continue;
      }
      Fbo& fbo = found->second;
      // Only the creation is skipped: the later entry's Kind and AbsSize have no effect, but
      // EnterStage still binds the attachment to its unit with its own LinearFilter.
      if (fbo.textures.contains(entry.Index)) {
        Println("FBO", EscapeName(entry.Fbo), "texture", entry.Index, "used multiple times - ignoring second entry");
        continue;
      }
      LowerSize(fbo, entry.AbsSize);
      AddAttachment(fbo, entry);
    }
  }
  return pipeline;
}

void Pipeline::UseStage(int stageindex) { EnterStage(stageindex, std::nullopt); }

void Pipeline::UseStage(int stageindex, int x, int y, int width, int height) {
  EnterStage(stageindex, Viewport{x, y, width, height});
}

void Pipeline::EnterStage(int stageindex, const std::optional<Viewport>& viewport) {
  // Returning before At changes keeps the previous stage current. The negative test comes first,
  // so the cast sees only values it preserves.
  if (stageindex < 0 || size_t(stageindex) >= Stages.size()) return;
  At = stageindex;
  const Pipestage& stage = Stages[stageindex];

  // A target name absent from Fbos is handled like an empty one and draws to the window;
  // CurrentTarget follows the same rule.
  auto target = stage.Fbo.empty() ? Fbos.end() : Fbos.find(stage.Fbo);
  if (target == Fbos.end()) {
    RenderTargetScreen();
    if (viewport) glViewport(viewport->x, viewport->y, viewport->width, viewport->height);
    // glClear is not limited by the viewport, so this reaches beyond the rectangle set above.
    if (stage.Clearfirst) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    Fbo& fbo = target->second;
    if (viewport)
      fbo.RenderTarget(viewport->x, viewport->y, viewport->width, viewport->height);
    else
      fbo.RenderTarget();
    if (stage.Clearfirst) fbo.Clear();
  }

  for (const auto& [unit, asset] : stage.Textures) {
    // Uses find because operator[] would insert an entry for an unknown name.
    if (auto found = Textures.find(asset); found != Textures.end()) found->second.BindTexToUnit(unit);
  }

  // An entry whose FBO does not exist was reported while loading; there is
  // nothing to bind for it.
  for (const auto& [unit, entry] : stage.FboTextures) {
    auto found = Fbos.find(entry.Fbo);
    if (found == Fbos.end()) continue;
    // The filter is chosen on each entry into a stage, so two stages can sample one attachment
    // differently.
    if (entry.LinearFilter)
      found->second.BindChannelToUnitLinear(entry.Index, unit);
    else
      found->second.BindChannelToUnit(entry.Index, unit);
  }

  // Both cases are set explicitly, since GL keeps the state the previous stage left.
  if (stage.Cullface)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);

  // Without a stored program an empty Shader is used, so the previous stage's program does not
  // stay current.
  auto program = Shaders.find(stage.Shader);
  (program == Shaders.end() ? Shader{} : program->second).Use();
}

const Pipestage* Pipeline::CurrentStage() const {
  // At starts at 0 even when Stages is empty, so the upper bound is needed as well.
  return At < 0 || size_t(At) >= Stages.size() ? nullptr : &Stages[At];
}

Fbo* Pipeline::CurrentTarget() {
  const Pipestage* stage = CurrentStage();
  if (!stage || stage->Fbo.empty()) return nullptr;
  auto target = Fbos.find(stage->Fbo);
  return target == Fbos.end() ? nullptr : &target->second;
}

void Pipeline::SetViewport(int x, int y, int width, int height) {
  if (Fbo* target = CurrentTarget())
    target->SetViewport(x, y, width, height);
  else
    glViewport(x, y, width, height);
}

void Pipeline::SetLineWidth(float width) {
  if (Fbo* target = CurrentTarget())
    target->SetLineWidth(width);
  else
    glLineWidth(width);
}

GLint Pipeline::UniLoc(const std::string& name) const {
  const Pipestage* stage = CurrentStage();
  if (!stage) return -1;
  auto program = Shaders.find(stage->Shader);
  // With program 0, after a failed build, glGetUniformLocation raises a GL error and returns -1.
  GLuint name_of_program = program == Shaders.end() ? 0 : program->second.program;
  DumpErr();
  GLint location = glGetUniformLocation(name_of_program, name.c_str());
  DumpErr();
  return location;
}

// A stage with an empty Materials list matches nothing.
bool Pipeline::MatchMtl(std::string_view mtl) const {
  const Pipestage* stage = CurrentStage();
  if (!stage) return false;
  const auto& materials = stage->Materials;
  return std::find(materials.begin(), materials.end(), mtl) != materials.end();
}

// With three stages, At goes from 0 to 1 to 2, and the next call returns false and leaves At at 2.
// It does not wrap round, so a new frame starts with UseStage(0).
bool Pipeline::Step() {
  if (size_t(At) + 1 >= Stages.size()) return false;
  UseStage(At + 1);
  return true;
}

// At the last stage the viewport is left untouched as well.
bool Pipeline::Step(int x, int y, int width, int height) {
  if (size_t(At) + 1 >= Stages.size()) return false;
  UseStage(At + 1, x, y, width, height);
  return true;
}

}  // namespace korvo
